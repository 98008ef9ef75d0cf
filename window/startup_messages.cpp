// Watches the application's start: every message Qt logs is printed by Qt's own handler as it comes, and a start that
// fails ends with one line of pbn-line's own, last, naming the displays that did not answer or broke, or Qt's reason.
#include "startup_messages.h"

#include <link.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QEvent>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Qt's own handler, which prints each message; set before the watching handler is installed, so every thread sees it.
QtMessageHandler printMessage = nullptr;
// Whether the user switched on Qt's plugin-loading debug output, which is then printed, not only read.
bool libraryDebugAsked = false;
// The X display that Qt's xcb platform opens, as the closing line names it, and what SIGPIPE did before the watch.
QString xDisplay;
void (*pipeAction)(int) = SIG_DFL;

// What Qt said on this thread while it started: the displays that did not answer, the X display whose connection
// broke while Qt set it up, and why a plugin's library did not load. Qt opens its platform on one thread and fails
// there too, so its own notes are the ones its failure reads.
thread_local QString unanswered;
thread_local QString broken;
thread_local QString whyNotLoaded;
// Whether the platform plugin that Qt is trying now found its display silent.
thread_local bool displayUnanswered = false;

// Whether a thread has begun to end the program, so that a second one, as when Qt's reading thread and its main
// thread both find the Wayland connection gone, waits for that to finish and says nothing after its closing line.
std::atomic_flag ending;

// Makes this thread the one that ends the program, or waits for the one that already is. From here on it holds
// standard error, so a line that another thread logs waits, and the closing line is the last one written.
void BeginEnding() {
    if (ending.test_and_set())
        for (;;) pause();
    flockfile(stderr);
}

[[noreturn]] void End(const QString& line) {
    std::fprintf(stderr, "pbn-line: %s\n", qPrintable(line));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

QString WaylandDisplay() {
    return QStringLiteral("Wayland display \"%1\"").arg(qEnvironmentVariable("WAYLAND_DISPLAY", "wayland-0"));
}

QString XDisplay(const QString& name) {
    return name.isEmpty() ? QStringLiteral("display (DISPLAY is not set)") : QStringLiteral("display \"%1\"").arg(name);
}

// The display that Qt's xcb platform opens: the last -display (or --display) option, as Qt reads them, else DISPLAY.
QString XDisplayOf(int argc, char* argv[]) {
    QString name = qEnvironmentVariable("DISPLAY");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0)
            name = QString::fromLocal8Bit(argv[++i]);
    return name;
}

// Whether the library of Qt's xcb platform plugin is loaded, as it stays once loaded, whatever the plugin did then.
bool XcbPluginLoaded() {
    return dl_iterate_phdr(
               [](dl_phdr_info* library, size_t, void*) {
                   return QByteArrayView(library->dlpi_name).endsWith("/platforms/libqxcb.so") ? 1 : 0;
               },
               nullptr) != 0;
}

void Append(QString& list, const QString& display) {
    list += (list.isEmpty() ? QString() : QStringLiteral(" or ")) + display;
}

// The closing line of a start that Qt gave up: each display that did not answer or broke, and why a library did not
// load, as a start on "wayland;xcb" can fail on a silent compositor and then on a broken xcb library; else Qt's reason.
QString WhyNotStarted(const QString& qtReason) {
    QStringList reasons;
    if (!unanswered.isEmpty()) reasons << QStringLiteral("cannot open ") + unanswered;
    if (!broken.isEmpty()) reasons << QStringLiteral("cannot start on %1: the connection broke").arg(broken);
    if (!whyNotLoaded.isEmpty()) reasons << QStringLiteral("cannot start: ") + whyNotLoaded;
    return reasons.isEmpty() ? QStringLiteral("cannot start: ") + qtReason.simplified() : reasons.join(u"; ");
}

void WatchMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    constexpr QStringView noX = u"could not connect to display ";
    constexpr QStringView noLibrary = u" cannot load: ";
    if (type == QtDebugMsg && qstrcmp(context.category, "qt.core.library") == 0) {
        if (const qsizetype at = text.indexOf(noLibrary); at >= 0) whyNotLoaded = text.mid(at + noLibrary.size());
        if (!libraryDebugAsked) return;
    } else if (text.startsWith(noX)) {
        Append(unanswered, XDisplay(text.mid(noX.size())));
        displayUnanswered = true;
    } else if (text.startsWith(u"Failed to create wl_display")) {
        Append(unanswered, WaylandDisplay());
        displayUnanswered = true;
    } else if (text.startsWith(u"Could not load the Qt platform plugin \"")) {
        // Qt's xcb platform, once its library is loaded, gives up on a display that answered only when the connection
        // broke while it was set up.
        if (!displayUnanswered && text.startsWith(u"Could not load the Qt platform plugin \"xcb\"") &&
            XcbPluginLoaded())
            Append(broken, XDisplay(xDisplay));
        displayUnanswered = false;
    } else if (text.startsWith(u"The Wayland connection") || text.startsWith(u"The X11 connection broke")) {
        // Qt ends the program right after saying this, with a status of its own, before any closing line could follow.
        BeginEnding();
        printMessage(type, context, text);
        const bool wayland = text.startsWith(u"The Wayland");
        End(QStringLiteral("cannot start on %1: the connection %2")
                .arg(wayland ? WaylandDisplay() : XDisplay(xDisplay),
                     !wayland || text.startsWith(u"The Wayland connection broke") ? u"broke" : u"failed"));
    }
    if (type != QtFatalMsg) {
        // Handed on as the last step, which an optimised build makes a tail call, so that %{backtrace} in
        // QT_MESSAGE_PATTERN shows Qt's frames rather than this handler's.
        printMessage(type, context, text);
        return;
    }
    // In place of Qt's several lines and an abort that dumps a core.
    BeginEnding();
    End(WhyNotStarted(text));
}

// The window is on the screen: Qt's messages and failures are Qt's own again.
void StartupDone() {
    if (!libraryDebugAsked) QLoggingCategory::setFilterRules(QString());
    std::signal(SIGPIPE, pipeAction);
    qInstallMessageHandler(printMessage);
}

// Ends the watch at the window's first expose, when the display has put it on the screen.
class FirstExpose final : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            StartupDone();
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void WatchStartup(int argc, char* argv[]) {
    libraryDebugAsked =
        qEnvironmentVariableIntValue("QT_DEBUG_PLUGINS") != 0 || QLoggingCategory("qt.core.library").isDebugEnabled();
    // Qt says why a plugin's library did not load only in this debug output.
    if (!libraryDebugAsked) QLoggingCategory::setFilterRules(QStringLiteral("qt.core.library.debug=true"));
    xDisplay = XDisplayOf(argc, argv);
    // A display connection that breaks while Qt writes to it would end the program with SIGPIPE, silently; ignored,
    // the write fails and Qt finds the connection broken.
    pipeAction = std::signal(SIGPIPE, SIG_IGN);
    printMessage = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(WatchMessage);
}

void StartupDoneOnceShown(QWidget& window) {
    QWindow* shown = window.windowHandle();
    if (shown->isExposed())
        StartupDone();
    else
        shown->installEventFilter(new FirstExpose(shown));
}
