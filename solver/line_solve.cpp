// The line solve: both placements, the cells they agree on, the new marks, codes and title text.
#include <cstdlib>
#include <string>

#include "line_solver.h"

namespace LineSolver {

namespace {

// The value rounded to double precision. On i386 the x87 unit computes in 80-bit registers and GCC 12's C++ keeps
// the excess precision across statements and casts; a store to memory through a volatile double is what rounds it
// there, with any compiler and options, and costs a store elsewhere. The x87 sum of two doubles is first rounded to
// 64 bits, but for clue box values that first rounding is exact wherever the total can come near 0 to 15.
double RoundedToDouble(double value) {
    volatile double stored = value;
    return stored;
}

}  // namespace

std::string TitleCodeString(const CellCodes& codes) {
    std::string title;
    title.reserve(TitleLength);
    for (const std::int16_t code : codes) {
        title += code < 0 ? ":-" : ": ";
        title += std::to_string(std::abs(code));  // std::abs takes the code as an int, so -32768 has its magnitude
    }
    return title;
}

SolveResult SolveLine(const LineMarks& marks, const ClueValues& clues) {
    // Initial rows: both placement rows and the code row from the marks.
    PlacementRow left{};
    CellCodes codes{};
    for (int i = 0; i < LineLength; ++i) {
        left[i] = InitialLabel(marks[i]);
        codes[i] = InitialLabel(marks[i]);
    }
    PlacementRow right = left;

    // Counts: the painted cells, and the clues summed one slot at a time, as the rounding of each sum counts.
    int filledCount = 0;
    for (const std::int16_t label : left) filledCount += label > 0;
    double clueTotal = 0.0;
    for (const double clue : clues) clueTotal = RoundedToDouble(clueTotal + clue);

    // Consistency check: marks that contradict the clue total are set aside; the room the runs need is not checked.
    if (filledCount > clueTotal || clueTotal > LineLength) {
        left.fill(OpenLabel);
        right.fill(OpenLabel);
    }

    // Placement: the forward pass on the left row, then the backward pass on the right row.
    PlaceRunsForward(left, clues);
    PlaceRunsBackward(right, clues);

    // Deduction: paint what both rows give the same positive label, keep a cross both rows keep, blank the rest.
    SolveResult result{};
    for (int i = 0; i < LineLength; ++i) {
        if (left[i] > 0 && left[i] == right[i]) {
            result.marks[i] = CellMark::Filled;
            codes[i] = left[i];
        } else if (left[i] == 0 && right[i] == 0 && codes[i] == 0) {
            result.marks[i] = CellMark::Crossed;
        } else {
            result.marks[i] = CellMark::Blank;
        }
    }
    result.codes = codes;

    result.title = TitleCodeString(codes);
    return result;
}

}  // namespace LineSolver
