// The pbn-line program: opens the puzzle window and runs until the user closes it.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>

#include "embedded_image.h"
#include "puzzle_window.h"
#include "startup_messages.h"

int main(int argc, char* argv[]) {
    HoldStartupMessages(argc, argv);
    QApplication app(argc, argv);
    ReleaseStartupMessages();

    // Qt's own texts, such as the clue boxes' context menu, in the user's language where Qt's translations are
    // installed; the window's own texts are not translated.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    // The icon drawn for the menus, compiled in at the sizes window/CMakeLists.txt lists, and the desktop entry's name,
    // so task bars match the two.
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString& name : icons.entryList())
        icon.addPixmap(QPixmap::fromImage(ReadEmbeddedImage(icons.filePath(name), "png")));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pbn_line.pbn_line"));

    PuzzleWindow window;
    window.show();
    return QApplication::exec();
}
