// Times a click on Go! in an offscreen pbn-line window holding a busy line, with and without painting the result.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include "puzzle_window.h"
#include "window_probe.h"

namespace {

// Eight clues and a line with painted and crossed cells; every slot is placed in both directions, and the line that Go!
// leaves is the one it starts from, so every click does the same work.
void FillBusyLine(const WindowProbe::Controls& window) {
    WindowProbe::SetClues(window, QStringList(8, "1"));
    WindowProbe::Press(window, "#x#x#.#.#.#.#.#");
}

void GoClick(benchmark::State& state, bool paint) {
    PuzzleWindow window;
    window.show();
    const WindowProbe::Controls controls = WindowProbe::FindControls(window);
    FillBusyLine(controls);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QTest::mouseClick(controls.go, Qt::LeftButton);
        if (paint) QCoreApplication::processEvents();
    }
    state.SetLabel(window.windowTitle().toStdString());
}

void BM_GoClick(benchmark::State& state) {
    GoClick(state, false);
}
void BM_GoClickAndPaint(benchmark::State& state) {
    GoClick(state, true);
}

}  // namespace

BENCHMARK(BM_GoClick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GoClickAndPaint)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
