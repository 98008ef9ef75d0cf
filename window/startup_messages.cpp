// Holds what Qt says while the application starts: a start that fails is reported in a few true lines and exit
// status 1, a start that works prints what Qt said as it would have.
#include "startup_messages.h"

#include <QLoggingCategory>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
// The command line as it was before Qt took its own options out of it.
QStringList startupArguments;
// The message handler that was in place before, which prints the held messages once Qt has started.
QtMessageHandler printMessage = nullptr;
// Whether the user's own logging rules ask for Qt's plugin-loading debug output.
bool libraryDebug = false;

// The value of an option that Qt reads while it starts ("-display :1" or "--display :1"), or a null string.
QString OptionValue(const QString& option) {
    for (qsizetype i = 1; i + 1 < startupArguments.size(); ++i) {
        const QString& arg = startupArguments[i];
        if (arg == option || arg == u'-' + option) return startupArguments[i + 1];
    }
    return {};
}

// The platforms that Qt tries, in its order: the -platform option, else QT_QPA_PLATFORM, else its default.
QStringList TriedPlatforms() {
    QString chosen = OptionValue(QStringLiteral("-platform"));
    if (chosen.isNull()) chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    QStringList platforms;
    for (const QString& platform : chosen.split(u';', Qt::SkipEmptyParts)) platforms << platform.section(u':', 0, 0);
    if (platforms.isEmpty()) {
        platforms = {QStringLiteral("xcb")};
        if (qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland") platforms.prepend(QStringLiteral("wayland"));
    }
    return platforms;
}

// The displays those platforms open, as a user would name them: for X, the -display option or else DISPLAY.
QString TriedDisplays() {
    QStringList displays;
    for (const QString& platform : TriedPlatforms()) {
        if (platform.startsWith(u"wayland")) {
            const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
            displays << QStringLiteral("Wayland display \"%1\"").arg(name);
        } else if (platform == u"xcb") {
            QString name = OptionValue(QStringLiteral("-display"));
            if (name.isNull()) name = qEnvironmentVariable("DISPLAY");
            displays << (name.isEmpty() ? QStringLiteral("display (DISPLAY is not set)")
                                        : QStringLiteral("display \"%1\"").arg(name));
        } else {
            displays << QStringLiteral("display of platform \"%1\"").arg(platform);
        }
    }
    return displays.join(QStringLiteral(" or "));
}

// True when a message is a platform plugin saying that no display server answered where it looked.
bool SaysNoDisplay(const HeldMessage& held) {
    return held.text.contains(u"could not connect to display") || held.text.contains(u"Failed to create wl_display");
}

// True for Qt's debug messages about loading plugin libraries, which pbn-line holds while Qt starts.
bool IsLibraryDebug(const HeldMessage& held) {
    return held.type == QtDebugMsg && held.category && std::strcmp(held.category, "qt.core.library") == 0;
}

// True for the debug message in which Qt tells why a plugin's library did not load.
bool SaysWhyLibraryFailed(const HeldMessage& held) {
    return IsLibraryDebug(held) && held.text.contains(u"cannot load");
}

// While the application starts, Qt's fatal errors end it with several lines and an abort that dumps a core. When no
// display answered, say so in one line; for any other reason, say what Qt said; either way exit with status 1.
void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    heldMessages.push_back({type, context.file, context.line, context.function, context.category, text});
    if (type != QtFatalMsg) return;
    const auto noDisplay = std::count_if(heldMessages.begin(), heldMessages.end(), SaysNoDisplay);
    if (noDisplay >= TriedPlatforms().size()) {
        std::fprintf(stderr, "pbn-line: cannot open %s\n", qPrintable(TriedDisplays()));
    } else {
        std::fprintf(stderr, "pbn-line: cannot start on %s; Qt said:\n", qPrintable(TriedDisplays()));
        const bool debugging = qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS");
        for (const HeldMessage& held : heldMessages) {
            if (held.type == QtDebugMsg && !debugging && !SaysWhyLibraryFailed(held)) continue;
            const bool named = held.category && std::strcmp(held.category, "default") != 0;
            const QString category = named ? QString::fromUtf8(held.category) + QStringLiteral(": ") : QString();
            for (const QString& line : held.text.split(u'\n', Qt::SkipEmptyParts))
                std::fprintf(stderr, "  %s%s\n", qPrintable(category), qPrintable(line));
        }
    }
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// Qt's notice that a platform it tries first is not installed, such as Wayland on a Wayland session without
// qt6-wayland; Qt goes on to the next platform, so once the application has started the notice alarms for nothing.
bool IsMissingPlatformNotice(const HeldMessage& held) {
    return held.type == QtWarningMsg && qstrcmp(held.category, "qt.qpa.plugin") == 0 &&
           held.text.startsWith(u"Could not find the Qt platform plugin");
}

}  // namespace

void HoldStartupMessages(int argc, char* argv[]) {
    for (int i = 0; i < argc; ++i) startupArguments << QString::fromLocal8Bit(argv[i]);
    // Qt says why a plugin's library did not load only in debug output, so that is held as well while Qt starts.
    libraryDebug = QLoggingCategory("qt.core.library").isDebugEnabled();
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.library.debug=true"));
    printMessage = qInstallMessageHandler(HoldStartupMessage);
}

void ReleaseStartupMessages() {
    qInstallMessageHandler(printMessage);
    QLoggingCategory::setFilterRules(QString());
    for (const HeldMessage& held : heldMessages) {
        if (!libraryDebug && IsLibraryDebug(held)) continue;
        if (IsMissingPlatformNotice(held)) continue;
        printMessage(held.type, QMessageLogContext(held.file, held.line, held.function, held.category), held.text);
    }
    heldMessages.clear();
}
