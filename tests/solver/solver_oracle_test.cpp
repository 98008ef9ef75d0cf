// Checks the line solve against every filling of the line: what it paints must be painted in all that fit.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "line_text.h"

namespace {

using namespace LineSolver;

constexpr std::uint32_t FillingCount = 1u << LineLength;

// The lengths of the painted runs of a filling, bit i standing for cell i.
std::vector<int> RunsOf(std::uint32_t filling) {
    std::vector<int> runs;
    int length = 0;
    for (int i = 0; i <= LineLength; ++i) {
        if (i < LineLength && (filling >> i & 1u)) {
            ++length;
        } else if (length > 0) {
            runs.push_back(length);
            length = 0;
        }
    }
    return runs;
}

struct Puzzle {
    LineMarks marks;
    ClueValues clues;
};

// Clues taken from a random filling, spread over the slots with empty or negative slots between, and some of the
// filling's cells marked; every third puzzle gets random clues instead, which may fit no filling at all.
Puzzle RandomPuzzle(std::mt19937& random) {
    std::uniform_int_distribution<int> percent(0, 99);
    Puzzle puzzle{};
    std::vector<double> runs;
    const std::uint32_t filling = std::uniform_int_distribution<std::uint32_t>(0, FillingCount - 1)(random);
    if (percent(random) < 66) {
        for (const int run : RunsOf(filling)) runs.push_back(run);
    } else {
        const int count = std::uniform_int_distribution<int>(0, ClueSlots)(random);
        for (int n = 0; n < count; ++n) runs.push_back(std::uniform_int_distribution<int>(1, 9)(random));
    }
    std::size_t next = 0;
    for (int slot = 0; slot < ClueSlots && next < runs.size(); ++slot) {
        const int spare = ClueSlots - slot - static_cast<int>(runs.size() - next);
        if (spare > 0 && percent(random) < 25) {
            puzzle.clues[slot] = percent(random) < 50 ? 0.0 : -1.0;
        } else {
            puzzle.clues[slot] = runs[next++];
        }
    }
    for (int i = 0; i < LineLength; ++i) {
        if (percent(random) < 30) puzzle.marks[i] = (filling >> i & 1u) ? CellMark::Filled : CellMark::Crossed;
    }
    return puzzle;
}

TEST(SolverOracle, PaintsOnlyWhatEveryFittingFillingPaints) {
    std::vector<std::vector<int>> runsOfFilling(FillingCount);
    for (std::uint32_t filling = 0; filling < FillingCount; ++filling) runsOfFilling[filling] = RunsOf(filling);

    std::mt19937 random(20261218);
    int solvable = 0;
    for (int round = 0; round < 3000; ++round) {
        const Puzzle puzzle = RandomPuzzle(random);
        std::vector<int> runs;
        for (const double clue : puzzle.clues) {
            if (clue > 0) runs.push_back(static_cast<int>(clue));
        }
        std::uint32_t painted = 0;
        std::uint32_t crossed = 0;
        for (int i = 0; i < LineLength; ++i) {
            if (puzzle.marks[i] == CellMark::Filled) painted |= 1u << i;
            if (puzzle.marks[i] == CellMark::Crossed) crossed |= 1u << i;
        }

        std::uint32_t paintedInAll = FillingCount - 1;
        bool anyFits = false;
        for (std::uint32_t filling = 0; filling < FillingCount; ++filling) {
            if ((filling & painted) != painted || (filling & crossed) != 0 || runsOfFilling[filling] != runs) continue;
            anyFits = true;
            paintedInAll &= filling;
        }

        const SolveResult result = SolveLine(puzzle.marks, puzzle.clues);
        const std::string line = LineText::TextOf(puzzle.marks);
        for (int i = 0; i < LineLength; ++i) {
            if (result.marks[i] == CellMark::Crossed) {
                ASSERT_EQ(puzzle.marks[i], CellMark::Crossed) << "cell " << i << " of " << line;
            }
            if (anyFits && result.marks[i] == CellMark::Filled) {
                ASSERT_TRUE(paintedInAll >> i & 1u) << "cell " << i << " of " << line << " " << result.title;
            }
        }
        solvable += anyFits;
    }
    // The generator must mostly make puzzles that fit some filling, or the test proves little.
    EXPECT_GT(solvable, 1500);
}

}  // namespace
