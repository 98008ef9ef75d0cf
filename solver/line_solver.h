// The line solver's public interface: the vocabulary of one puzzle line, run placement and the line solve.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace LineSolver {

inline constexpr int LineLength = 15;
inline constexpr int ClueSlots = 8;

// The run of clue slot k carries the placement label k + LabelBase.
inline constexpr std::int16_t LabelBase = 2;

// Placement labels besides the run labels.
inline constexpr std::int16_t OpenLabel = -1;
inline constexpr std::int16_t GapLabel = 0;
inline constexpr std::int16_t PaintedLabel = 1;

enum class CellMark : std::int16_t { Blank = 0, Filled = 1, Crossed = 2 };

using LineMarks = std::array<CellMark, LineLength>;
using ClueValues = std::array<double, ClueSlots>;
using PlacementRow = std::array<std::int16_t, LineLength>;  // a LeftPlacement or RightPlacement row
using CellCodes = std::array<std::int16_t, LineLength>;

// Each title entry of a solve is ":" then a blank or minus sign then one digit, as its codes run from -1 to 9.
inline constexpr int TitleEntryLength = 3;
inline constexpr int TitleLength = LineLength * TitleEntryLength;

// The placement label of the run of the given clue slot.
[[nodiscard]] constexpr std::int16_t RunLabel(int slot) {
    return static_cast<std::int16_t>(slot + LabelBase);
}

static_assert(RunLabel(0) == 2 && RunLabel(ClueSlots - 1) == 9);

// Reads a clue box's text as its clue value; never fails. Blanks (space, tab and line feed, nothing else) are
// skipped wherever they occur; then the longest leading decimal number counts: an optional sign, then digits with at
// most one period among them. The period is the decimal point whatever the locale, and there is no exponent. A text
// that does not begin with a number gives 0; a number beyond the double range gives the largest double of its sign.
//   "12" -> 12    " 1 2" -> 12    "1\n2" -> 12    "\t5" -> 5    "5 " -> 5    "-3" -> -3    "+4" -> 4
//   ".5" -> 0.5   "5." -> 5       "1.2.3" -> 1.2   "1e5" -> 1     "1a" -> 1    "1,5" -> 1
//   "" -> 0       "-" -> 0        "." -> 0         "a1" -> 0      "\r5" -> 0
[[nodiscard]] double ParseClueText(std::string_view text);

// The mark a cell's tag text stands for: the tag is read as ParseClueText reads a clue, and the value 1 is Filled,
// 2 is Crossed and every other value Blank.
//   "1", " 1", "01", "+1", "1.0", "1x" -> Filled    "2", "2.0" -> Crossed    "0", "", "3", "-1", "1.5", "1 0" -> Blank
[[nodiscard]] CellMark MarkFromTag(std::string_view tag);

// The tag text that stores a mark, which MarkFromTag reads back: "0" for Blank, "1" for Filled, "2" for Crossed.
[[nodiscard]] std::string TagFromMark(CellMark mark);

// The placement label and code a cell starts a solve with: -1 for Blank, 1 for Filled, 0 for Crossed.
[[nodiscard]] constexpr std::int16_t InitialLabel(CellMark mark) {
    switch (mark) {
        case CellMark::Filled:
            return PaintedLabel;
        case CellMark::Crossed:
            return GapLabel;
        case CellMark::Blank:
            break;
    }
    return OpenLabel;
}

// Places every run as near to the start of the line as it goes. For each slot 0 to 7 in turn with a clue value c
// above 0, the run goes to the first start k from cell 0 on at which its cells k to k + c - 1 all accept a run,
// that is hold OpenLabel (-1) or PaintedLabel (1); every other label refuses one. The run's cells get the slot's
// RunLabel, then the cell before it (if k > 0) and the cell after it (if the run ends before cell 14) get GapLabel,
// even over a painted cell. A run that fits nowhere is left out; only a whole c from 1 to 15 can fit.
// Each run is placed on its own, so a later slot's run can land before an earlier one:
//   row from ".x............." (cell 1 a gap), clues {3, 1} -> 3 0 2 2 2 0 -1 -1 -1 -1 -1 -1 -1 -1 -1
// The caller's row may hold any labels; the solve hands in one built by InitialLabel.
void PlaceRunsForward(PlacementRow& row, const ClueValues& clues);

// Places every run as near to the end of the line as it goes: the mirror image of PlaceRunsForward, taking slots 7
// down to 0 and, for each, the last start k <= 15 - c at which its cells all accept a run, with the same writes.
//   row from ".x............." (cell 1 a gap), clues {3, 1} -> -1 0 -1 -1 -1 -1 -1 -1 -1 0 2 2 2 0 3
void PlaceRunsBackward(PlacementRow& row, const ClueValues& clues);

// What a solve gives back: the new marks, the codes and the title text built from the codes.
struct SolveResult {
    LineMarks marks;
    CellCodes codes;
    std::string title;
};

// The title text for a row of codes: per cell ":", then a blank, or a minus sign for a negative code, then the code's
// decimal digits. Codes from -9 to 9, which include all that a solve writes, give TitleLength characters.
//   codes -1, 0, 2, then -1 x12 -> ":-1: 0: 2:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1"
//   codes 10, -10, 32767, -32768, then 0 x11 -> ": 10:-10: 32767:-32768: 0: 0: 0: 0: 0: 0: 0: 0: 0: 0: 0"
[[nodiscard]] std::string TitleCodeString(const CellCodes& codes);

// Solves one line; never fails, whatever the marks and clue values, NaN and infinities included.
// Both placement rows and the codes start from the marks by InitialLabel. If there are more Filled cells than the
// clue total (the eight values summed in slot order, fractions and negatives included), or the total is above 15,
// the marks are set aside: both rows start all open. Nothing else is checked, not even whether the runs fit in the
// line. PlaceRunsForward fills the left row and PlaceRunsBackward the right row; then each cell
//   - becomes Filled if both rows hold the same positive label, which becomes its code;
//   - stays Crossed if both rows hold a gap and the cell was Crossed;
//   - becomes Blank otherwise and keeps its starting code, so a painted cell can end Blank with code 1.
// The title is TitleCodeString of the codes. For instance:
//   "...............", clues {10}   -> ".....#####.....", codes -1 x5, 2 x5, -1 x5
//   "...............", clues {7, 7} -> "#######.#######", codes 2 x7, -1, 3 x7 (the shared gap is not crossed)
//   "...#...........", clues {2, 2} -> "...............", cell 3 keeps code 1 (the two rows give it different runs)
// with '.' Blank, '#' Filled and 'x' Crossed.
[[nodiscard]] SolveResult SolveLine(const LineMarks& marks, const ClueValues& clues);

}  // namespace LineSolver
