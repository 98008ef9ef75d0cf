// Compares the solver with a plain cell-by-cell reading of the placement and solve rules on random lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "line_text.h"

namespace {

using namespace LineSolver;

bool Accepts(std::int16_t label) {
    return label == OpenLabel || label == PaintedLabel;
}

// Places the run of one slot at the first start, in the given scan order, whose cells all accept it.
template <typename Starts>
void PlaceOneRun(PlacementRow& row, double clue, int slot, Starts starts) {
    // Written as a negation so that NaN returns here too.
    if (!(clue > 0)) return;
    for (const int k : starts) {
        int accepting = 0;
        // A clue of 2.5 at start 0 counts cells 0 to 2, and neither 3 nor any other whole count
        // equals 2.5, so fractions are never placed.
        for (int i = k; i < k + clue && i < LineLength; ++i) accepting += Accepts(row[i]);
        if (accepting != clue) continue;
        const int length = accepting;
        for (int i = k; i < k + length; ++i) row[i] = RunLabel(slot);
        // The gap goes in whatever the cell held, even a painted 1. It cannot erase another run,
        // because placed runs already have gaps beside them that keep new runs from touching.
        if (k > 0) row[k - 1] = GapLabel;
        if (length + k - 1 < LineLength - 1) row[k + length] = GapLabel;
        return;
    }
}

// A clue of 10 gives starts 0 to 5; one above 15, or NaN, gives none. A negative clue gives starts
// past the line's end, which PlaceOneRun returns before using.
std::vector<int> StartsUpTo(double clue, bool ascending) {
    std::vector<int> starts;
    for (int k = 0; k <= LineLength - clue; ++k) starts.push_back(k);
    if (!ascending) std::reverse(starts.begin(), starts.end());
    return starts;
}

// Slot order matters: each run must avoid the runs and gaps of the lower slots, but may still land
// to their left.
void ReferenceForward(PlacementRow& row, const ClueValues& clues) {
    for (int n = 0; n < ClueSlots; ++n) PlaceOneRun(row, clues[n], n, StartsUpTo(clues[n], true));
}

void ReferenceBackward(PlacementRow& row, const ClueValues& clues) {
    for (int n = ClueSlots - 1; n >= 0; --n) PlaceOneRun(row, clues[n], n, StartsUpTo(clues[n], false));
}

// Places the runs from both ends on copies of one row and paints where both passes put the same
// slot. A lone 10 on a blank line covers cells 0 to 9 and 5 to 14, so cells 5 to 9 are painted
// with code 2.
SolveResult ReferenceSolve(const LineMarks& marks, const ClueValues& clues) {
    PlacementRow left{};
    CellCodes codes{};
    int filledCount = 0;
    for (int i = 0; i < LineLength; ++i) {
        left[i] = codes[i] = InitialLabel(marks[i]);
        filledCount += left[i] > 0;
    }
    PlacementRow right = left;
    double clueTotal = 0;
    for (const double clue : clues) clueTotal += clue;
    // Clearing drops the marks from both rows but not from codes. A NaN total fails both
    // comparisons and keeps the marks, while an infinite one clears them.
    if (filledCount > clueTotal || clueTotal > LineLength) {
        left.fill(OpenLabel);
        right.fill(OpenLabel);
    }
    ReferenceForward(left, clues);
    ReferenceBackward(right, clues);
    SolveResult result{};
    for (int i = 0; i < LineLength; ++i) {
        // Label 1 counts as well: a painted cell that neither pass touched stays Filled with code
        // 1.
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

// Whole clues are the common case; fractions, negatives, oversized values and non-numbers stay in the mix.
double RandomClue(std::mt19937& random) {
    const int kind = std::uniform_int_distribution<int>(0, 19)(random);
    if (kind < 7) return 0;
    if (kind < 15) return std::uniform_int_distribution<int>(1, 8)(random);
    if (kind == 15) return std::uniform_int_distribution<int>(1, 9)(random) / 10.0;
    if (kind == 16) return std::uniform_int_distribution<int>(-9, 99)(random);
    if (kind == 17) return std::numeric_limits<double>::quiet_NaN();
    if (kind == 18) return std::numeric_limits<double>::infinity();
    return std::uniform_int_distribution<int>(1, 15)(random);
}

TEST(SolverReference, PassesAndSolveMatchTheCellByCellRules) {
    std::mt19937 random(1815);
    for (int round = 0; round < 30000; ++round) {
        LineMarks marks{};
        ClueValues clues{};
        // Drawn anew each round, so lines range from unmarked to heavily marked.
        const int markPercent = std::uniform_int_distribution<int>(0, 60)(random);
        for (CellMark& mark : marks) {
            if (std::uniform_int_distribution<int>(0, 99)(random) < markPercent) {
                mark = std::uniform_int_distribution<int>(0, 1)(random) ? CellMark::Filled : CellMark::Crossed;
            }
        }
        for (double& clue : clues) clue = RandomClue(random);
        const std::string line = LineText::TextOf(marks);

        PlacementRow forward = LineText::InitialRowOf(line);
        // Copied before the pass runs, since both versions change their row in place.
        PlacementRow expectedForward = forward;
        PlaceRunsForward(forward, clues);
        ReferenceForward(expectedForward, clues);
        ASSERT_EQ(forward, expectedForward) << line;

        PlacementRow backward = LineText::InitialRowOf(line);
        PlacementRow expectedBackward = backward;
        PlaceRunsBackward(backward, clues);
        ReferenceBackward(expectedBackward, clues);
        ASSERT_EQ(backward, expectedBackward) << line;

        // Comes after the separate pass checks, so a mismatch first seen here points at the total
        // check or the merging of the rows.
        const SolveResult result = SolveLine(marks, clues);
        const SolveResult expected = ReferenceSolve(marks, clues);
        ASSERT_EQ(result.marks, expected.marks) << line;
        ASSERT_EQ(result.codes, expected.codes) << line;
        ASSERT_EQ(result.title, expected.title) << line;
    }
}

}  // namespace
