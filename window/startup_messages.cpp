// Watches the application's start: every message Qt logs is printed by Qt's own handler as it comes, and a start that
// fails ends with one line of pbn-line's own, naming the displays that did not answer or Qt's reason.
#include "startup_messages.h"

#include <unistd.h>

#include <QLoggingCategory>
#include <QString>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt's own handler, which prints each message; set before the watching handler is installed, so every thread sees it.
QtMessageHandler printMessage = nullptr;
// Whether the user switched on Qt's plugin-loading debug output, which is then printed, not only read.
bool libraryDebugAsked = false;

// What Qt said on this thread while it started: the displays that did not answer and why a plugin's library did not
// load. Qt opens its platform on one thread and fails there too, so its own notes are the ones its failure reads.
thread_local QString unanswered;
thread_local QString whyNotLoaded;

// Whether a thread has begun to end the program, so that a second one, as when Qt's reading thread and its main
// thread both find the Wayland connection gone, waits for that to finish and says nothing after its closing line.
std::atomic_flag ending;

void WaitIfEnding() {
    if (ending.test_and_set())
        for (;;) pause();
}

[[noreturn]] void End(const QString& line) {
    std::fprintf(stderr, "pbn-line: %s\n", qPrintable(line));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

QString WaylandDisplay() {
    return QStringLiteral("Wayland display \"%1\"").arg(qEnvironmentVariable("WAYLAND_DISPLAY", "wayland-0"));
}

void WatchMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    constexpr QStringView noX = u"could not connect to display ";
    constexpr QStringView noLibrary = u" cannot load: ";
    QString display;
    if (type == QtDebugMsg && qstrcmp(context.category, "qt.core.library") == 0) {
        if (const qsizetype at = text.indexOf(noLibrary); at >= 0) whyNotLoaded = text.mid(at + noLibrary.size());
        if (!libraryDebugAsked) return;
    } else if (text.startsWith(noX)) {
        display = text.size() == noX.size() ? QStringLiteral("display (DISPLAY is not set)")
                                            : QStringLiteral("display \"%1\"").arg(text.mid(noX.size()));
    } else if (text.startsWith(u"Failed to create wl_display")) {
        display = WaylandDisplay();
    } else if (text.startsWith(u"The Wayland connection")) {
        // Qt ends the program right after saying this, with a status of its own, before any closing line could follow.
        WaitIfEnding();
        printMessage(type, context, text);
        End(QStringLiteral("cannot start on ") + WaylandDisplay());
    }
    if (!display.isEmpty()) unanswered += (unanswered.isEmpty() ? QString() : QStringLiteral(" or ")) + display;
    if (type != QtFatalMsg) {
        printMessage(type, context, text);
        return;
    }
    // In place of Qt's several lines and an abort that dumps a core.
    WaitIfEnding();
    End(!unanswered.isEmpty()     ? QStringLiteral("cannot open ") + unanswered
        : !whyNotLoaded.isEmpty() ? QStringLiteral("cannot start: ") + whyNotLoaded
                                  : QStringLiteral("cannot start: ") + text.simplified());
}

}  // namespace

void WatchStartup() {
    libraryDebugAsked =
        qEnvironmentVariableIntValue("QT_DEBUG_PLUGINS") != 0 || QLoggingCategory("qt.core.library").isDebugEnabled();
    // Qt says why a plugin's library did not load only in this debug output.
    if (!libraryDebugAsked) QLoggingCategory::setFilterRules(QStringLiteral("qt.core.library.debug=true"));
    printMessage = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(WatchMessage);
}

void StartupDone() {
    if (!libraryDebugAsked) QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(printMessage);
}
