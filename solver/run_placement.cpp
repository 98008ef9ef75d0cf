// The two run placement passes: every run as near to the start, and as near to the end, as it will go.
#include "line_solver.h"

namespace LineSolver {

namespace {

// Open and painted cells accept a run; gaps and the cells of runs already placed refuse it.
bool AcceptsRun(std::int16_t label) {
    return label == OpenLabel || label == PaintedLabel;
}

// Whether a slot is scanned at all: only a clue value above 0 asks for a run, one above 15 leaves no start position
// k <= 15 - c, and NaN does neither.
bool ShouldScan(double clue) {
    return clue > 0 && clue <= LineLength;
}

// How many cells, k to k + c - 1, a run of clue value c covers: c, rounded down when it is not whole, so that from
// any start k <= 15 - c the run ends by cell 14. A value that is not whole is still never placed, as the count of
// accepting cells, a whole number, never equals it.
int RunCellCount(double clue) {
    return static_cast<int>(clue);
}

// Writes the run of the slot on its cells, then a gap before it and a gap after it where the line goes on.
void PlaceRun(PlacementRow& row, int slot, int start, int cells) {
    for (int i = start; i < start + cells; ++i) row[i] = RunLabel(slot);
    if (start > 0) row[start - 1] = GapLabel;
    if (cells + start - 1 < LineLength - 1) row[start + cells] = GapLabel;
}

}  // namespace

void PlaceRunsForward(PlacementRow& row, const ClueValues& clues) {
    for (int slot = 0; slot < ClueSlots; ++slot) {
        const double clue = clues[slot];
        if (!ShouldScan(clue)) continue;
        const int cells = RunCellCount(clue);
        for (int start = 0; start <= LineLength - clue; ++start) {
            int accepting = 0;
            for (int i = start; i < start + cells; ++i) accepting += AcceptsRun(row[i]);
            if (accepting == clue) {
                PlaceRun(row, slot, start, cells);
                break;
            }
        }
    }
}

void PlaceRunsBackward(PlacementRow& row, const ClueValues& clues) {
    for (int slot = ClueSlots - 1; slot >= 0; --slot) {
        const double clue = clues[slot];
        if (!ShouldScan(clue)) continue;
        const int cells = RunCellCount(clue);
        // The last start position, 15 - c, rounded down when c is not whole.
        for (int start = static_cast<int>(LineLength - clue); start >= 0; --start) {
            int accepting = 0;
            for (int i = start + cells - 1; i >= start; --i) accepting += AcceptsRun(row[i]);
            if (accepting == clue) {
                PlaceRun(row, slot, start, cells);
                break;
            }
        }
    }
}

}  // namespace LineSolver
