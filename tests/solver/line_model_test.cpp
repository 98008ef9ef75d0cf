// Tests of the clue text conversion and the tag texts of cell marks.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <string>

#include "line_solver.h"

namespace {

using namespace LineSolver;

struct ClueTextCase {
    std::string_view text;
    double value;
};

// Blanks go before the sign is looked at, so "- 3" is -3, while a second sign, as in "--5", leaves
// no number. Carriage returns and the Unicode line separators are not blanks, so they stop the
// reading at once.
constexpr ClueTextCase clueTextCases[] = {
    {"", 0},
    {"a", 0},
    {"a1", 0},
    {"-", 0},
    {".", 0},
    {"+", 0},
    {"12", 12},
    {"1a", 1},
    {"-3", -3},
    {" 5", 5},
    {"5 ", 5},
    {".5", 0.5},
    {"5.", 5},
    {"+4", 4},
    {"1 2", 12},
    {"1\n2", 12},
    {"1\t2", 12},
    {" 1 2", 12},
    {"\t5", 5},
    {"\n5", 5},
    {"7\n", 7},
    {"- 3", -3},
    {"99", 99},
    {"-9", -9},
    {"00", 0},
    {".3", 0.3},
    {"-.", 0},
    {"+-", 0},
    {"--5", 0},
    {"5-", 5},
    {"1.2.3", 1.2},
    {"1e5", 1},
    {"0x1", 0},
    {"&H1", 0},
    {"\r5", 0},
    {"\u20285", 0},
    {"\u20295", 0},
    {",5", 0},
    {"\xc3\xa9", 0},
    {"1\xc3\xa9", 1},
    {"\xf0\x9f\x98\x80", 0},
    {"12345678901234567890", 12345678901234567890.0},
};

TEST(ParseClueText, ReadsTheLeadingNumberAfterSkippingBlanks) {
    for (const auto& [text, value] : clueTextCases) {
        // EXPECT_EQ compares doubles exactly, without a tolerance, so ".3" must give the very
        // double that the literal 0.3 stands for.
        EXPECT_EQ(ParseClueText(text), value) << '"' << text << '"';
    }
}

TEST(ParseClueText, EveryOneDigitFractionIsTheNearestDouble) {
    const double tenths[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    for (int digit = 1; digit <= 9; ++digit) {
        // The braces build a string of two characters: digit 3 gives ".3", compared with
        // tenths[2].
        const std::string text = {'.', static_cast<char>('0' + digit)};
        EXPECT_EQ(ParseClueText(text), tenths[digit - 1]) << text;
    }
}

TEST(ParseClueText, NumbersBeyondTheDoubleRangeStayFinite) {
    // 400 nines exceed the largest double, about 1.8e308. The nonzero digit before the period is
    // what makes ParseClueText saturate; in the last check only a zero stands there, so the
    // out-of-range result becomes 0.
    const std::string hugeWhole(400, '9');
    EXPECT_EQ(ParseClueText(hugeWhole), std::numeric_limits<double>::max());
    EXPECT_EQ(ParseClueText("-" + hugeWhole), -std::numeric_limits<double>::max());
    EXPECT_EQ(ParseClueText("0." + std::string(400, '0') + "1"), 0.0);
}

// A C++ number punctuation that writes and reads the comma as its decimal point.
struct CommaDecimalPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(ParseClueText, TakesThePeriodUnderACommaLocale) {
    // The de_DE.UTF-8 C locale that the build compiles into the build tree, unless LOCPATH names another folder.
    setenv("LOCPATH", TEST_LOCALES, 0);
    // With a null locale setlocale only queries. The name is copied because a later setlocale call
    // may overwrite the string it returned.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "no de_DE.UTF-8 locale in LOCPATH (" << std::getenv("LOCPATH")
        << "): build the target line_solver_test_locales, or set LOCPATH to a folder that holds one";
    // The new locale owns the facet and deletes it. Having no name, it is not expected to replace
    // the C locale just set, which the next check confirms; both locales must use the comma for
    // the test to mean anything.
    const std::locale previousCpp = std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');

    EXPECT_EQ(ParseClueText(".5"), 0.5);
    EXPECT_EQ(ParseClueText("1.5"), 1.5);
    // The comma is no part of a number: at the front it leaves nothing to read, and after the 1 it
    // ends the reading.
    EXPECT_EQ(ParseClueText(",5"), 0.0);
    EXPECT_EQ(ParseClueText("1,5"), 1.0);

    // The C++ locale goes back first, since installing a named one also sets the C locale; the
    // setlocale call after it then has the last word.
    std::locale::global(previousCpp);
    std::setlocale(LC_ALL, previousC.c_str());
}

TEST(CellTags, EachMarkRoundTripsThroughItsTagText) {
    const struct {
        CellMark mark;
        std::string_view tag;
    } tags[] = {{CellMark::Blank, "0"}, {CellMark::Filled, "1"}, {CellMark::Crossed, "2"}};
    for (const auto& [mark, tag] : tags) {
        EXPECT_EQ(TagFromMark(mark), tag);
        EXPECT_EQ(MarkFromTag(tag), mark);
    }
}

TEST(CellTags, ATagReadsAsTheMarkOfItsNumber) {
    const struct {
        std::string_view tag;
        CellMark mark;
    } tags[] = {
        {" 1", CellMark::Filled}, {"01", CellMark::Filled},   {"+1", CellMark::Filled}, {"1.0", CellMark::Filled},
        {"1x", CellMark::Filled}, {"2.0", CellMark::Crossed}, {"", CellMark::Blank},    {"3", CellMark::Blank},
        {"-1", CellMark::Blank},  {"x", CellMark::Blank},     {"1.5", CellMark::Blank}, {"1 0", CellMark::Blank},
    };
    // "1 0" is Blank because dropping the space makes it 10, while "1x" stops at the x and keeps
    // its 1.
    for (const auto& [tag, mark] : tags) EXPECT_EQ(MarkFromTag(tag), mark) << '"' << tag << '"';
}

}  // namespace
