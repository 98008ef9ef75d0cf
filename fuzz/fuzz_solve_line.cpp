// Fuzzes the line solve with arbitrary marks and clue values, NaN and infinities included.
#include <cstdint>
#include <cstdlib>

#include "line_solver.h"
#include "solve_line_input.h"

using namespace LineSolver;

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Decode reads exactly Size bytes, 15 for the marks and 8 x 8 for the clues, 79 in all; bytes
    // beyond that are ignored.
    if (size < SolveLineInput::Size) return 0;
    const auto [marks, clues] = SolveLineInput::Decode(data);

    const SolveResult result = SolveLine(marks, clues);

    Require(result.title == TitleCodeString(result.codes));
    Require(result.title.size() == static_cast<std::size_t>(TitleLength));
    for (int i = 0; i < LineLength; ++i) {
        const CellMark mark = result.marks[i];
        // Decode can hand in mark 3, which InitialLabel treats as open, so it must not reappear in
        // the result.
        Require(mark == CellMark::Blank || mark == CellMark::Filled || mark == CellMark::Crossed);
        Require(mark != CellMark::Crossed || marks[i] == CellMark::Crossed);
        Require(result.codes[i] >= -1 && result.codes[i] <= RunLabel(ClueSlots - 1));
        // Codes from -1 to 9 give entries of three characters, so the entry of cell i starts at 3
        // * i.
        Require(result.title[i * TitleEntryLength] == ':');
    }
    return 0;
}
