// Preloaded into a Qt program, logs numbered warnings from a second thread while the program starts.
#include <QThread>
#include <QtGlobal>
#include <thread>

namespace {

constexpr int Lines = 50000;

// Starts as the library loads, before the program's main, and goes on while Qt starts.
[[gnu::constructor]] void StartLogging() {
    // Qt takes the first thread that asks for its own thread to be the main thread, which must stay the program's.
    QThread::currentThread();
    std::thread([] {
        for (int i = 1; i <= Lines; ++i) qWarning("startup logger line %d of %d", i, Lines);
    }).detach();
}

}  // namespace
