// Tests of the forward and backward run placement passes on their own rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "line_text.h"

namespace {

using namespace LineSolver;
using LineText::InitialRowOf;
using LineText::RowText;

// NaN compares false with everything, so a pass that only checked for clues below 1 or above 15
// would let it through.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Rows are written '-' for open (-1) and one digit per other label.
struct PlacementCase {
    const char* name;
    // Must hold exactly 15 of '.', '#' and 'x', since MarksFrom throws on anything else.
    std::string_view line;
    // A shorter list leaves the remaining slots at 0, which place no run.
    ClueValues clues;
    std::string_view forward;
    std::string_view backward;
};

// Each run searches the whole line again, and cells holding a 0 or another run are closed to it.
// With .x at the start and clues 3 and 1, the forward pass puts slot 0 on cells 2 to 4 with gaps
// on 1 and 5; slot 1 then starts over at cell 0, finds it open and takes it, giving 302220. A
// run's label is its slot plus 2; painted cells start as 1 and crosses as 0, the same digit as a
// gap.
const PlacementCase placementCases[] = {
    {"one run of 10", "...............", {10}, "22222222220----", "----02222222222"},
    {"a run filling the line writes no gap", "...............", {15}, "222222222222222", "222222222222222"},
    {"a run reaching either end has its one gap", "...............", {14}, "222222222222220", "022222222222222"},
    {"eight runs of 1", "...............", {1, 1, 1, 1, 1, 1, 1, 1}, "203040506070809", "203040506070809"},
    {"labels name the slot, not the rank", "...............", {3, 0, 2}, "2220440--------", "--------0222044"},
    {"a later run lands before an earlier one", ".x.............", {3, 1}, "302220---------", "-0-------022203"},
    {"8 and 8 leave the second run out forward", "...............", {8, 8}, "222222220------", "------033333333"},
    {"5, 4, 5 leave one run out each way", "...............", {5, 4, 5}, "22222033330----", "----03333044444"},
    {"a gap is written over a painted cell", ".#.............", {1}, "20-------------", "-1-----------02"},
    {"a gap is written over a painted cell before the run",
     "..........#....",
     {4},
     "22220-----1----",
     "----------02222"},
    {"a run slides past crosses", ".x.x...........", {2}, "-0-0220--------", "-0-0--------022"},
    {"no start position fits", "..x..x..x..x..x", {3}, "--0--0--0--0--0", "--0--0--0--0--0"},
    {"a fraction is never placed", ".#x............", {2.5}, "-10------------", "-10------------"},
    {"a negative clue is never placed", ".#x............", {-3}, "-10------------", "-10------------"},
    {"a clue above 15 is never placed", ".#x............", {16, 99}, "-10------------", "-10------------"},
    {"values just off a whole one are never placed",
     ".#x............",
     {std::nextafter(10.0, 11.0), std::nextafter(10.0, 0.0), std::nextafter(1.0, 2.0), std::nextafter(4.0, 5.0), 0.5,
      std::nextafter(0.0, 1.0)},
     "-10------------",
     "-10------------"},
    {"NaN and infinities are never placed",
     ".#x............",
     {NaN, Infinity, -Infinity},
     "-10------------",
     "-10------------"},
};

TEST(RunPlacement, BothPassesPlaceEachRunOnItsOwn) {
    for (const auto& c : placementCases) {
        // The passes write into the row they are given, so each gets a fresh one; labels and gaps
        // left by the forward pass would block the backward runs.
        PlacementRow forward = InitialRowOf(c.line);
        PlaceRunsForward(forward, c.clues);
        EXPECT_EQ(RowText(forward), c.forward) << c.name;

        PlacementRow backward = InitialRowOf(c.line);
        PlaceRunsBackward(backward, c.clues);
        EXPECT_EQ(RowText(backward), c.backward) << c.name;
    }
}

}  // namespace
