// Benchmarks of the line solve over a seeded corpus, beside a floor that does only the unavoidable work.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "line_solver.h"

namespace {

using namespace LineSolver;

struct Line {
    LineMarks marks;
    ClueValues clues;
};

// A fixed corpus of varied lines: open and marked cells, one to eight clues, a few fractions and oversized totals.
const std::vector<Line>& Corpus() {
    static const std::vector<Line> corpus = [] {
        std::mt19937 random(15);
        std::uniform_int_distribution<int> percent(0, 99);
        std::vector<Line> lines(4096);
        for (Line& line : lines) {
            for (CellMark& mark : line.marks) {
                const int roll = percent(random);
                mark = roll < 15 ? CellMark::Filled : roll < 30 ? CellMark::Crossed : CellMark::Blank;
            }
            const int runs = std::uniform_int_distribution<int>(1, ClueSlots)(random);
            for (int slot = 0; slot < runs; ++slot) {
                line.clues[slot] = std::uniform_int_distribution<int>(1, 15 / runs + 1)(random);
            }
            if (percent(random) < 5) line.clues[0] += 0.5;
        }
        return lines;
    }();
    return corpus;
}

void BM_SolveLine(benchmark::State& state) {
    const auto& corpus = Corpus();
    std::size_t next = 0;
    for (auto _ : state) {
        const Line& line = corpus[next++ % corpus.size()];
        SolveResult result = SolveLine(line.marks, line.clues);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolveLine);

// The floor: copy the marks, build the initial codes and the title, nothing more.
void BM_SolveLineFloor(benchmark::State& state) {
    const auto& corpus = Corpus();
    std::size_t next = 0;
    for (auto _ : state) {
        const Line& line = corpus[next++ % corpus.size()];
        SolveResult result{};
        result.marks = line.marks;
        for (int i = 0; i < LineLength; ++i) result.codes[i] = InitialLabel(line.marks[i]);
        result.title = TitleCodeString(result.codes);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolveLineFloor);

}  // namespace
