// The two run placement passes: every run as near to the start, and as near to the end, as it will go.
#include <bit>

#include "run_cells.h"

namespace LineSolver {

namespace {

// The run length a clue value asks for, or 0 when no run of that value fits in the line.
int PlaceableRunLength(double clue) {
    const bool inLine = clue >= 1.0 && clue <= LineLength;  // false for NaN too
    const int length = static_cast<int>(inLine ? clue : 0.0);
    return length == clue ? length : 0;
}

// The start cells at which a run of the given length, 1 to 15, covers only accepting cells.
// The run is split by the binary digits of its length into windows of 1, 2, 4 and 8 cells laid end to end; each
// window starts where the windows of the lower digits end. Written without branches, as lengths vary line by line.
CellSet FittingStarts(CellSet accepting, int length) {
    CellSet starts = AllCells;
    CellSet window = accepting;  // the cells from which `size` cells in a row accept
    for (int digit = 0; digit < 4; ++digit) {
        const int size = 1 << digit;
        const CellSet unused = (length & size) ? 0 : AllCells;
        starts &= window >> (length & (size - 1)) | unused;
        window &= window >> size;
    }
    return starts;
}

// Open and painted cells take a run; gaps and cells of runs already placed refuse it.
CellSet AcceptingCells(const PlacementRow& row) {
    CellSet accepting = 0;
    for (int i = 0; i < LineLength; ++i) {
        accepting |= CellSet{row[i] == OpenLabel || row[i] == PaintedLabel} << i;
    }
    return accepting;
}

// Writes each placed run's label and the gaps; no run is ever next to another run, so the order does not matter.
void WriteRunCells(PlacementRow& row, const RunCells& placed) {
    for (int i = 0; i < LineLength; ++i) {
        if (placed.gaps >> i & 1) row[i] = GapLabel;
        for (int slot = 0; slot < ClueSlots; ++slot) {
            if (placed.run[slot] >> i & 1) row[i] = RunLabel(slot);
        }
    }
}

template <Direction direction>
RunCells PlaceRunCellsTowards(CellSet accepting, const ClueValues& clues) {
    constexpr bool towardsStart = direction == Direction::TowardsStart;
    RunCells placed;
    for (int step = 0; step < ClueSlots; ++step) {
        const int slot = towardsStart ? step : ClueSlots - 1 - step;
        const int length = PlaceableRunLength(clues[slot]);
        if (length == 0) continue;
        const CellSet starts = FittingStarts(accepting, length);
        // The first fitting start from the pass's end, as a one-cell set; empty when the run does not fit.
        const CellSet start = towardsStart ? starts & (~starts + 1) : (CellSet{1} << std::bit_width(starts)) >> 1;
        const CellSet run = start * ((CellSet{1} << length) - 1);
        const CellSet gaps = (run << 1 | run >> 1) & ~run & AllCells;
        placed.run[slot] = run;
        placed.gaps |= gaps;
        accepting &= ~(run | gaps);
    }
    return placed;
}

}  // namespace

RunCells PlaceRunCells(CellSet accepting, const ClueValues& clues, Direction direction) {
    return direction == Direction::TowardsStart ? PlaceRunCellsTowards<Direction::TowardsStart>(accepting, clues)
                                                : PlaceRunCellsTowards<Direction::TowardsEnd>(accepting, clues);
}

void PlaceRunsForward(PlacementRow& row, const ClueValues& clues) {
    WriteRunCells(row, PlaceRunCells(AcceptingCells(row), clues, Direction::TowardsStart));
}

void PlaceRunsBackward(PlacementRow& row, const ClueValues& clues) {
    WriteRunCells(row, PlaceRunCells(AcceptingCells(row), clues, Direction::TowardsEnd));
}

}  // namespace LineSolver
