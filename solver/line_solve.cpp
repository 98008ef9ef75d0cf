// The line solve: both placements, the cells they agree on, the new marks, codes and title text.
#include <algorithm>
#include <charconv>
#include <iterator>

#include "line_solver.h"

namespace LineSolver {

std::string TitleCodeString(const CellCodes& codes) {
    // Room for the longest entry, ":-32768", in every cell; solver codes only ever take three characters.
    char text[LineLength * 7];
    char* end = text;
    for (const std::int16_t code : codes) {
        *end++ = ':';
        *end++ = code < 0 ? '-' : ' ';
        const int magnitude = code < 0 ? -code : code;
        if (magnitude < 10) {
            *end++ = static_cast<char>('0' + magnitude);
        } else {
            end = std::to_chars(end, std::end(text), magnitude).ptr;
        }
    }
    return std::string(text, end);
}

SolveResult SolveLine(const LineMarks& marks, const ClueValues& clues) {
    PlacementRow left{};
    CellCodes codes{};
    for (int i = 0; i < LineLength; ++i) codes[i] = left[i] = InitialLabel(marks[i]);
    PlacementRow right = left;

    const auto filledCount = std::count_if(left.begin(), left.end(), [](std::int16_t label) { return label > 0; });
    // Summed one slot at a time in slot order: the rounding of each addition is part of the result.
    double clueTotal = 0.0;
    for (const double clue : clues) clueTotal += clue;

    // Marks that contradict the clue total are set aside; the room the runs need is deliberately not checked.
    if (static_cast<double>(filledCount) > clueTotal || clueTotal > LineLength) {
        left.fill(OpenLabel);
        right.fill(OpenLabel);
    }

    PlaceRunsForward(left, clues);
    PlaceRunsBackward(right, clues);

    SolveResult result{};
    for (int i = 0; i < LineLength; ++i) {
        if (left[i] > 0 && left[i] == right[i]) {
            result.marks[i] = CellMark::Filled;
            codes[i] = left[i];
        } else if (left[i] == GapLabel && right[i] == GapLabel && codes[i] == GapLabel) {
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
