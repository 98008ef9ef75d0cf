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
    WatchStartup(argc, argv);
    QApplication app(argc, argv);

    // Qt's own texts, such as the clue boxes' context menu, in the user's language where Qt's translations are
    // installed; the window's own texts are not translated, so it stays left to right in every language, where a
    // right-to-left catalogue would mirror it and show "!Go".
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);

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
    StartupDoneOnceShown(window);
    return QApplication::exec();
}
