// Preloaded into a Qt program, logs numbered warnings from four threads of its own while the program starts.
#include <QThread>
#include <QtGlobal>
#include <thread>

namespace {

constexpr int Threads = 4;
constexpr int Lines = 50000;

// Starts as the library loads, before the program's main, and goes on while Qt starts.
[[gnu::constructor]] void StartLogging() {
    // Qt takes the first thread that asks for its own thread to be the main thread, which must stay the program's.
    QThread::currentThread();
    for (int thread = 1; thread <= Threads; ++thread)
        std::thread([thread] {
            for (int i = 1; i <= Lines; ++i) qWarning("startup logger thread %d line %d of %d", thread, i, Lines);
        }).detach();
}

}  // namespace
