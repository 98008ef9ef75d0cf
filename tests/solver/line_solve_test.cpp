// Tests of the line solve: the new marks, the codes and the title text for whole lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "line_text.h"

namespace {

using namespace LineSolver;
using LineText::MarksFrom;
using LineText::RowText;
using LineText::TextOf;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Lines are written '.' Blank, '#' Filled, 'x' Crossed; codes '-' for -1 and one digit otherwise.
struct SolveCase {
    const char* name;
    std::string_view line;
    ClueValues clues;
    std::string_view marks;
    std::string_view codes;
};

const SolveCase solveCases[] = {
    {"the overlap of one long run", "...............", {10}, ".....#####.....", "-----22222-----"},
    {"a run filling the line", "...............", {15}, "###############", "222222222222222"},
    {"a shared gap is not crossed", "...............", {7, 7}, "#######.#######", "2222222-3333333"},
    {"eight runs of 1", "...............", {1, 1, 1, 1, 1, 1, 1, 1}, "#.#.#.#.#.#.#.#", "2-3-4-5-6-7-8-9"},
    {"no overlap", "...............", {3, 0, 2}, "...............", "---------------"},
    {"runs the line cannot hold still paint", "...............", {5, 4, 5}, "......###......", "------333------"},
    {"a total above 15 sets the marks aside", "...............", {8, 8}, "...............", "---------------"},
    {"a cross stays crossed", ".x.............", {3, 1}, ".x.............", "-0-------------"},
    {"a run ending at cell 13 guards the last cell", "xxxxxxxxxxxx...", {2, 1}, "xxxxxxxxxxxx...", "000000000000---"},
    {"different runs over a painted cell", "...#...........", {2, 2}, "...............", "---1-----------"},
    {"a gap written over a painted cell", ".#.............", {1}, "...............", "-1-------------"},
    {"a run in one row only", "#..............", {1}, "...............", "1--------------"},
    {"more painted cells than the clue total", "###............", {2}, "...............", "111------------"},
    {"a painted cell with no clues", ".......#.......", {}, "...............", "-------1-------"},
    {"a cross with no clues", ".....x.........", {}, ".....x.........", "-----0---------"},
    {"a fraction is counted but never placed", "...............", {2.5}, "...............", "---------------"},
    {"a fraction near 15 is never placed", "...............", {14.5}, "...............", "---------------"},
    {"a value just above a whole one is never placed",
     "...............",
     {std::nextafter(10.0, 11.0)},
     "...............",
     "---------------"},
    {"a clue of 16 is never placed", "...............", {16, -10}, "...............", "---------------"},
    {"a clue above 15 sets the marks aside", "x..............", {20}, "...............", "0--------------"},
    {"NaN in the total keeps the marks", "x..............", {NaN, 20}, "x..............", "0--------------"},
    {"an infinite total sets the marks aside", "x..............", {Infinity}, "...............", "0--------------"},
    {"a total of exactly 15 keeps the marks", "x..............", {14, 1}, "x..............", "0--------------"},
    {"slot 8 is in the total", "x..............", {0, 0, 0, 0, 0, 0, 0, 16}, "...............", "0--------------"},
    {"marks set aside leave both rows open", "xxxxx.....xxxxx", {10, Infinity}, ".....#####.....", "000002222200000"},
    {"a total of minus infinity sets the marks aside",
     "x..............",
     {-Infinity, 3},
     "...............",
     "0--------------"},
    {"the clue total is summed in slot order",
     ".......#.......",
     {-3, 0.3, 3, 0.7},
     "...............",
     "-------1-------"},
    {"fractions summing to a whole number keep a painted cell",
     ".......#.......",
     {0.1, 0.2, 0.7},
     ".......#.......",
     "-------1-------"},
    {"a negative clue cancels a positive one", "#x.............", {-1, 1}, "...............", "10-------------"},
    {"a painted cell no run covers stays", "..#x...........", {1}, "..#x...........", "--10-----------"},
    {"first of two solves", "........x#.....", {8}, "########x#.....", "2222222201-----"},
    {"second of two solves", "########x#.....", {8}, ".......#.......", "1111111201-----"},
};

TEST(SolveLine, DerivesMarksAndCodesFromBothPlacements) {
    for (const auto& c : solveCases) {
        const SolveResult result = SolveLine(MarksFrom(c.line), c.clues);
        EXPECT_EQ(TextOf(result.marks), c.marks) << c.name;
        EXPECT_EQ(RowText(result.codes), c.codes) << c.name;
        EXPECT_EQ(result.title, TitleCodeString(result.codes)) << c.name;
    }
}

TEST(TitleCodeString, WritesEachCodeAfterAColonWithItsSign) {
    EXPECT_EQ(TitleCodeString(CellCodes{-1, 0, 1, 2, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3}),
              ":-1: 0: 1: 2: 9:-1:-1:-1:-1:-1:-1:-1:-1:-1: 3");
    EXPECT_EQ(TitleCodeString(CellCodes{10, -10, 32767, -32768, -9, 99, 0, 0, 0, 0, 0, 0, 0, 0, -2}),
              ": 10:-10: 32767:-32768:-9: 99: 0: 0: 0: 0: 0: 0: 0: 0:-2");
    const SolveResult open = SolveLine(MarksFrom("..............."), {});
    EXPECT_EQ(open.title, ":-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1");
    EXPECT_EQ(open.title.size(), static_cast<std::size_t>(TitleLength));
}

}  // namespace
