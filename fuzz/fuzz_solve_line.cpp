// Fuzzes the line solve with arbitrary marks and clue values, NaN and infinities included.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "line_solver.h"

using namespace LineSolver;

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One byte per cell, of which the low two bits pick the mark (3 stands for a value outside the three marks),
    // then eight raw doubles.
    constexpr std::size_t InputSize = LineLength + ClueSlots * sizeof(double);
    if (size < InputSize) return 0;
    LineMarks marks{};
    for (int i = 0; i < LineLength; ++i) marks[i] = static_cast<CellMark>(data[i] & 3);
    ClueValues clues{};
    std::memcpy(clues.data(), data + LineLength, sizeof clues);

    const SolveResult result = SolveLine(marks, clues);

    Require(result.title == TitleCodeString(result.codes));
    Require(result.title.size() == static_cast<std::size_t>(TitleLength));
    for (int i = 0; i < LineLength; ++i) {
        const CellMark mark = result.marks[i];
        Require(mark == CellMark::Blank || mark == CellMark::Filled || mark == CellMark::Crossed);
        Require(mark != CellMark::Crossed || marks[i] == CellMark::Crossed);
        Require(result.codes[i] >= -1 && result.codes[i] <= RunLabel(ClueSlots - 1));
        Require(result.title[i * TitleEntryLength] == ':');
    }
    return 0;
}
