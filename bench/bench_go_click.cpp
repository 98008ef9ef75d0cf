// Times a click on Go! in an offscreen pbn-line window holding a busy line, with and without painting the result.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "block_cell.h"
#include "puzzle_window.h"

namespace {

// Eight clues and a line with painted and crossed cells; every slot is placed in both directions, and the line that Go!
// leaves is the one it starts from, so every click does the same work.
void FillBusyLine(PuzzleWindow& window) {
    const QStringList clues(8, "1");
    for (int i = 0; i < clues.size(); ++i) window.findChild<QLineEdit*>(QString("Clue%1").arg(i))->setText(clues[i]);
    const QString line = "#x#x#.#.#.#.#.#";
    for (int i = 0; i < line.size(); ++i) {
        auto* block = window.findChild<BlockCell*>(QString("Block%1").arg(i));
        if (line[i] == '#') QTest::mouseClick(block, Qt::LeftButton);
        if (line[i] == 'x') QTest::mouseClick(block, Qt::RightButton);
    }
}

void GoClick(benchmark::State& state, bool paint) {
    PuzzleWindow window;
    window.show();
    FillBusyLine(window);
    QCoreApplication::processEvents();
    auto* go = window.findChild<QPushButton*>("Go");
    for (auto _ : state) {
        QTest::mouseClick(go, Qt::LeftButton);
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
