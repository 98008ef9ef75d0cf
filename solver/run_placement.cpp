// The two run placement passes: every run as near to the start, and as near to the end, as it will go.
#include <bit>
#include <cstdint>
#include <optional>

#include "line_solver.h"

namespace LineSolver {

namespace {

// A set of cells, bit i standing for cell i.
using CellSet = std::uint32_t;

constexpr CellSet CellRange(int first, int last) { return (CellSet{2} << last) - (CellSet{1} << first); }

static_assert(CellRange(0, LineLength - 1) == 0x7fff);

// The run length a clue value asks for, or nothing when no run of that value fits in the line.
std::optional<int> PlaceableRunLength(double clue) {
    if (!(clue >= 1.0 && clue <= LineLength)) return std::nullopt;
    const int length = static_cast<int>(clue);
    if (length != clue) return std::nullopt;
    return length;
}

// Open and painted cells take a run; gaps and cells of runs already placed refuse it.
CellSet AcceptingCells(const PlacementRow& row) {
    CellSet accepting = 0;
    for (int i = 0; i < LineLength; ++i) {
        if (row[i] == OpenLabel || row[i] == PaintedLabel) accepting |= CellSet{1} << i;
    }
    return accepting;
}

// The start cells at which a run of the given length covers only accepting cells; none lies past 15 - length.
// Doubles the covered window each step, then one shift closes the remainder with an overlapping window.
CellSet FittingStarts(CellSet accepting, int length) {
    CellSet starts = accepting;
    int covered = 1;
    for (; covered * 2 <= length; covered *= 2) starts &= starts >> covered;
    if (covered < length) starts &= starts >> (length - covered);
    return starts;
}

// Writes the run's label over its cells and a gap on each side, over whatever those side cells held.
// Returns the cells written, none of which accepts a run any more.
CellSet PlaceRunAt(PlacementRow& row, int start, int length, int slot) {
    const int end = start + length;
    for (int i = start; i < end; ++i) row[i] = RunLabel(slot);
    if (start > 0) row[start - 1] = GapLabel;
    if (end < LineLength) row[end] = GapLabel;
    return CellRange(start > 0 ? start - 1 : 0, end < LineLength ? end : LineLength - 1);
}

enum class Direction { TowardsStart, TowardsEnd };

// Places each run on its own at its first fit from the pass's own end of the line; earlier runs only block cells.
void PlaceRuns(PlacementRow& row, const ClueValues& clues, Direction direction) {
    const bool towardsStart = direction == Direction::TowardsStart;
    CellSet accepting = AcceptingCells(row);
    for (int step = 0; step < ClueSlots; ++step) {
        const int slot = towardsStart ? step : ClueSlots - 1 - step;
        const auto length = PlaceableRunLength(clues[slot]);
        if (!length) continue;
        const CellSet starts = FittingStarts(accepting, *length);
        if (starts == 0) continue;
        const int start = towardsStart ? std::countr_zero(starts) : std::bit_width(starts) - 1;
        accepting &= ~PlaceRunAt(row, start, *length, slot);
    }
}

}  // namespace

void PlaceRunsForward(PlacementRow& row, const ClueValues& clues) { PlaceRuns(row, clues, Direction::TowardsStart); }

void PlaceRunsBackward(PlacementRow& row, const ClueValues& clues) { PlaceRuns(row, clues, Direction::TowardsEnd); }

}  // namespace LineSolver
