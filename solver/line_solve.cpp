// The line solve: both placements, the cells they agree on, the new marks, codes and title text.
#include <algorithm>
#include <bit>
#include <charconv>
#include <iterator>

#include "run_cells.h"

namespace LineSolver {

std::string TitleCodeString(const CellCodes& codes) {
    // The entries of the codes -1 to 9, which are all the solver writes; other codes are spelled out digit by digit.
    constexpr char shortEntries[][TitleEntryLength + 1] = {":-1", ": 0", ": 1", ": 2", ": 3", ": 4",
                                                           ": 5", ": 6", ": 7", ": 8", ": 9"};
    char text[LineLength * 7];  // room for ":-32768" in every cell
    char* end = text;
    for (const std::int16_t code : codes) {
        if (code >= -1 && code <= 9) {
            end = std::copy_n(shortEntries[code + 1], TitleEntryLength, end);
            continue;
        }
        *end++ = ':';
        *end++ = code < 0 ? '-' : ' ';
        end = std::to_chars(end, std::end(text), code < 0 ? -code : code).ptr;
    }
    return std::string(text, end);
}

// The placement rows are kept as the cell sets each pass wrote: a cell's label in a row is its run's label if a run
// covers it, 0 if a gap was written on it, and otherwise the label its mark gave it before the pass.
SolveResult SolveLine(const LineMarks& marks, const ClueValues& clues) {
    CellSet painted = 0;
    CellSet crossed = 0;
    for (int i = 0; i < LineLength; ++i) {
        painted |= CellSet{marks[i] == CellMark::Filled} << i;
        crossed |= CellSet{marks[i] == CellMark::Crossed} << i;
    }

    const int filledCount = std::popcount(painted);
    // Summed one slot at a time in slot order: the rounding of each addition is part of the result.
    double clueTotal = 0.0;
    for (const double clue : clues) clueTotal += clue;

    // Marks that contradict the clue total are set aside, leaving both rows open; the room the runs need is
    // deliberately not checked.
    const bool marksSetAside = filledCount > clueTotal || clueTotal > LineLength;
    const CellSet rowPainted = marksSetAside ? 0 : painted;
    const CellSet rowCrossed = marksSetAside ? 0 : crossed;

    const RunCells left = PlaceRunCells(AllCells & ~rowCrossed, clues, Direction::TowardsStart);
    const RunCells right = PlaceRunCells(AllCells & ~rowCrossed, clues, Direction::TowardsEnd);

    // Both rows hold the same run label on a cell; the three slot digits tell which label it is.
    CellSet sameRun = 0;
    std::array<CellSet, 3> slotDigits{};
    for (int slot = 0; slot < ClueSlots; ++slot) {
        const CellSet cells = left.run[slot] & right.run[slot];
        sameRun |= cells;
        for (int digit = 0; digit < 3; ++digit) slotDigits[digit] |= (slot >> digit & 1) ? cells : 0;
    }
    // Both rows still hold the painted label 1: neither pass wrote over the cell.
    const CellSet paintedInBoth = rowPainted & ~left.Written() & ~right.Written();
    const CellSet filled = sameRun | paintedInBoth;
    // Both rows hold a gap, and the cell was crossed to begin with.
    const CellSet stillCrossed = crossed & (left.gaps | rowCrossed) & (right.gaps | rowCrossed);

    // A mark is read off a cell's two bits, Filled first and Crossed second, which the two sets never both hold.
    static_assert(static_cast<int>(CellMark::Filled) == 1 && static_cast<int>(CellMark::Crossed) == 2);

    SolveResult result{};
    for (int i = 0; i < LineLength; ++i) {
        const auto bit = [i](CellSet cells) { return static_cast<int>(cells >> i & 1); };
        const int slot = bit(slotDigits[0]) | bit(slotDigits[1]) << 1 | bit(slotDigits[2]) << 2;
        result.codes[i] = bit(sameRun) ? RunLabel(slot) : InitialLabel(marks[i]);
        result.marks[i] = static_cast<CellMark>(bit(filled) | bit(stillCrossed) << 1);
    }
    result.title = TitleCodeString(result.codes);
    return result;
}

}  // namespace LineSolver
