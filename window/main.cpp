// The pbn-line program: opens the puzzle window and runs until the user closes it.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QStringList>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "embedded_image.h"
#include "puzzle_window.h"

namespace {

// A message that Qt logged while it connected to the display, held back until it is known whether that worked.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

std::vector<HeldMessage> heldMessages;

// The displays that Qt tries, in its order, as a user would name them.
QString TriedDisplays() {
    QStringList platforms = qEnvironmentVariable("QT_QPA_PLATFORM").split(u';', Qt::SkipEmptyParts);
    if (platforms.isEmpty()) {
        platforms = {QStringLiteral("xcb")};
        if (qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland") platforms.prepend(QStringLiteral("wayland"));
    }
    QStringList displays;
    for (const QString& platform : platforms) {
        if (platform.startsWith(u"wayland")) {
            const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
            displays << QStringLiteral("Wayland display \"%1\"").arg(name);
        } else if (platform == u"xcb") {
            const QString name = qEnvironmentVariable("DISPLAY");
            displays << (name.isEmpty() ? QStringLiteral("display (DISPLAY is not set)")
                                        : QStringLiteral("display \"%1\"").arg(name));
        } else {
            displays << QStringLiteral("display of platform \"%1\"").arg(platform);
        }
    }
    return displays.join(QStringLiteral(" or "));
}

// While the application starts, Qt's only fatal error is that no display could be opened: say so in one line and
// exit with status 1, where Qt would print several lines and abort with a core dump.
void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "pbn-line: cannot open %s\n", qPrintable(TriedDisplays()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    heldMessages.push_back({type, context.file, context.line, context.function, context.category, text});
}

// Qt's notice that a platform it tries first is not installed, such as Wayland on a Wayland session without
// qt6-wayland; Qt goes on to the next platform, so once the application has started the notice alarms for nothing.
bool IsMissingPlatformNotice(const HeldMessage& held) {
    return held.type == QtWarningMsg && qstrcmp(held.category, "qt.qpa.plugin") == 0 &&
           held.text.startsWith(u"Could not find the Qt platform plugin");
}

}  // namespace

int main(int argc, char* argv[]) {
    const QtMessageHandler printMessage = qInstallMessageHandler(HoldStartupMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(printMessage);
    for (const HeldMessage& held : heldMessages) {
        if (IsMissingPlatformNotice(held)) continue;
        printMessage(held.type, QMessageLogContext(held.file, held.line, held.function, held.category), held.text);
    }
    heldMessages.clear();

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
