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

// Each title entry is ":" then a blank or minus sign then one digit.
inline constexpr int TitleEntryLength = 3;
inline constexpr int TitleLength = LineLength * TitleEntryLength;

// The placement label of the run of the given clue slot.
[[nodiscard]] constexpr std::int16_t RunLabel(int slot) {
    return static_cast<std::int16_t>(slot + LabelBase);
}

static_assert(RunLabel(0) == 2 && RunLabel(ClueSlots - 1) == 9);

// Reads a clue box's text the lenient way: blanks anywhere are skipped, then the longest leading decimal number counts.
[[nodiscard]] double ParseClueText(std::string_view text);

// The mark a cell's tag text stands for; anything but "1" or "2" reads as Blank.
[[nodiscard]] CellMark MarkFromTag(std::string_view tag);

// The tag text that stores a mark: "0", "1" or "2".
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

// Places every run as near to the start of the line as it goes, slot 0 first, each on its own.
void PlaceRunsForward(PlacementRow& row, const ClueValues& clues);

// Places every run as near to the end of the line as it goes, slot 7 first, each on its own.
void PlaceRunsBackward(PlacementRow& row, const ClueValues& clues);

struct SolveResult {
    LineMarks marks;
    CellCodes codes;
    std::string title;
};

// The title text for a row of codes: per cell ":" then the code with a leading blank or minus sign.
[[nodiscard]] std::string TitleCodeString(const CellCodes& codes);

// Solves one line: places the runs both ways and derives the new marks, codes and title.
[[nodiscard]] SolveResult SolveLine(const LineMarks& marks, const ClueValues& clues);

}  // namespace LineSolver
