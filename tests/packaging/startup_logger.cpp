// Preloaded into a Qt program, logs numbered warnings from a second thread while the program starts.
#include <QtGlobal>
#include <thread>

namespace {

constexpr int Lines = 50000;

// Starts as the library loads, before the program's main, and goes on while Qt starts.
[[gnu::constructor]] void StartLogging() {
    std::thread([] {
        for (int i = 1; i <= Lines; ++i) qWarning("startup logger line %d of %d", i, Lines);
    }).detach();
}

}  // namespace
