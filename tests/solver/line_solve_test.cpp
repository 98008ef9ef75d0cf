// Tests of the line solve: the new marks, the codes and the title text for whole lines.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "line_text.h"

namespace {

using namespace LineSolver;
using LineText::MarksFrom;
using LineText::RowText;
using LineText::TextOf;

// Solves whole lines written as text and compares the marks and codes, turned back into text, with
// the expected strings. Each case stands alone, as a solve returns a new result and leaves its
// input unchanged. The title is tied to the codes in the table loop, while its literal text is
// pinned separately, with codes no solve produces. NaN in a clue makes both comparisons of the
// consistency check false, so the marks are kept.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Either sign sets the marks aside: plus infinity is above 15, and even 0 painted cells exceed
// minus infinity. Such a clue is never placed, but the other slots still are.
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Lines are written '.' Blank, '#' Filled, 'x' Crossed; codes '-' for -1 and one digit otherwise.
struct SolveCase {
    const char* name;
    std::string_view line;
    // Slots left out of a case's braces are 0: they add nothing to the total and place no run.
    ClueValues clues;
    std::string_view marks;
    // Can show more than the marks do, since a cell that ends Blank keeps its starting code, 1 for
    // painted or 0 for crossed.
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
    // The double total is 0.9999999999999999 and an x87 one under 1 too; a total rounded to float at each step is 1.
    {"fractions a double sums to just under 1 set a painted cell aside",
     "#..............",
     {0.2, 0.7, 0.1},
     "...............",
     "1--------------"},
    // The double total is 0.9999999999999999; a float total and an x87 total, unrounded between additions, are 1.
    {"fractions in slots 3 to 6 summing to just under 1 set a painted cell aside",
     "#..............",
     {0, 0, 0.1, 0.5, 0.3, 0.1},
     "...............",
     "1--------------"},
    // The double total is exactly 2; a float total (1.9999998807907104) and an x87 total fall short of 2, the x87 one
    // also when only the last addition, of slot 8, is left unrounded.
    {"fractions in slots 5 to 8 summing to exactly 2 keep two painted cells",
     "##.............",
     {0, 0, 0, 0, 0.7, 0.7, 0.3, 0.3},
     "##.............",
     "11-------------"},
    // The double total is exactly 1, as is a float total; an x87 total is just under 1, also when only the last
    // addition, of slot 8, is left unrounded.
    {"fractions in slots 7 and 8 summing to exactly 1 keep a painted cell",
     ".......#.......",
     {0, 0, 0, 0, 0, 0, 0.3, 0.7},
     ".......#.......",
     "-------1-------"},
    // The double total is 15.000000000000002, above 15; a float total and an x87 total are 15 and keep the cross.
    {"fractions around a whole clue summing to just over 15 set a cross aside",
     "x..............",
     {0.6, 0.7, 12, 0.8, 0.9},
     "...#########...",
     "0--444444444---"},
    {"a negative clue cancels a positive one", "#x.............", {-1, 1}, "...............", "10-------------"},
    {"a painted cell no run covers stays", "..#x...........", {1}, "..#x...........", "--10-----------"},
    {"first of two solves", "........x#.....", {8}, "########x#.....", "2222222201-----"},
    {"second of two solves", "########x#.....", {8}, ".......#.......", "1111111201-----"},
};

TEST(SolveLine, DerivesMarksAndCodesFromBothPlacements) {
    for (const auto& c : solveCases) {
        const SolveResult result = SolveLine(MarksFrom(c.line), c.clues);
        // The checks do not stop the test, so one run reports every failing case, told apart by
        // its name.
        EXPECT_EQ(TextOf(result.marks), c.marks) << c.name;
        EXPECT_EQ(RowText(result.codes), c.codes) << c.name;
        EXPECT_EQ(result.title, TitleCodeString(result.codes)) << c.name;
    }
}

// The doubles of the fractions 0.1 to 0.9 are whole numbers of steps of 2^-56, the step of 0.1's double.
constexpr int FractionStepBits = 56;

// The clue total of fractions in steps of 2^-56, each addition rounded in whole numbers to the nearest double, ties
// to even: the definition's arithmetic, done without the floating-point unit whose precision SolveLine must not show.
std::int64_t ExactDoubleTotal(const ClueValues& clues) {
    constexpr int DoubleDigits = std::numeric_limits<double>::digits;
    std::int64_t total = 0;
    for (const double clue : clues) {
        total += static_cast<std::int64_t>(std::ldexp(clue, FractionStepBits));
        const int excess = std::bit_width(static_cast<std::uint64_t>(total)) - DoubleDigits;
        if (excess <= 0) continue;
        const std::int64_t unit = std::int64_t{1} << excess;
        const std::int64_t rest = total % unit;
        total -= rest;
        if (rest > unit / 2 || (rest == unit / 2 && (total & unit) != 0)) total += unit;
    }
    return total;
}

// Up to four of the fractions a clue box can hold, in any slots, whose decimal sum is a whole number W, with W cells
// painted: the double total can land just below W, and then the marks are set aside, or on W, and then they stay, so a
// total summed in another precision (a float, an x87 register, one addition left unrounded) paints differently.
TEST(SolveLine, SumsFractionsInDoubleSteps) {
    constexpr int MostFractions = 4;
    constexpr double Tenths[] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    int solves = 0;
    int mismatches = 0;
    std::ostringstream firstMismatch;
    for (int slots = 0; slots < 1 << ClueSlots; ++slots) {
        const int fractionCount = std::popcount(static_cast<unsigned>(slots));
        if (fractionCount < 2 || fractionCount > MostFractions) continue;
        std::array<int, MostFractions> tenths{};
        tenths.fill(1);
        while (true) {
            ClueValues clues{};
            int tenthsSum = 0;
            for (int slot = 0, next = 0; slot < ClueSlots; ++slot) {
                if ((slots >> slot & 1) == 0) continue;
                clues[slot] = Tenths[tenths[next]];
                tenthsSum += tenths[next++];
            }
            if (tenthsSum % 10 == 0) {
                const int whole = tenthsSum / 10;
                std::string line(LineLength, '.');
                line.replace(0, whole, whole, '#');
                const bool setAside = (std::int64_t{whole} << FractionStepBits) > ExactDoubleTotal(clues);
                const std::string expected = setAside ? std::string(LineLength, '.') : line;
                const std::string marks = TextOf(SolveLine(MarksFrom(line), clues).marks);
                ++solves;
                if (marks != expected && mismatches++ == 0) {
                    for (const double clue : clues) firstMismatch << clue << ' ';
                    firstMismatch << "gave " << marks << ", not " << expected;
                }
            }
            int digit = 0;
            while (digit < fractionCount && ++tenths[digit] == 10) tenths[digit++] = 1;
            if (digit == fractionCount) break;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << solves << " solves; the first: " << firstMismatch.str();
}

TEST(TitleCodeString, WritesEachCodeAfterAColonWithItsSign) {
    EXPECT_EQ(TitleCodeString(CellCodes{-1, 0, 1, 2, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3}),
              ":-1: 0: 1: 2: 9:-1:-1:-1:-1:-1:-1:-1:-1:-1: 3");
    // Codes of two or more digits widen their entries, so this title is longer than TitleLength.
    // The magnitude of -32768 does not fit in 16 bits and comes out right because it is taken as
    // an int.
    EXPECT_EQ(TitleCodeString(CellCodes{10, -10, 32767, -32768, -9, 99, 0, 0, 0, 0, 0, 0, 0, 0, -2}),
              ": 10:-10: 32767:-32768:-9: 99: 0: 0: 0: 0: 0: 0: 0: 0:-2");
    // With no clues the total is 0, which 0 painted cells do not exceed; no run is placed and
    // every code stays -1.
    const SolveResult open = SolveLine(MarksFrom("..............."), {});
    EXPECT_EQ(open.title, ":-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1:-1");
    // 15 entries of 3 characters make 45.
    EXPECT_EQ(open.title.size(), static_cast<std::size_t>(TitleLength));
}

}  // namespace
