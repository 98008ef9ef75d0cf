// Tests that the line solve fuzzer's seeds decode to the marks and clues their names say, on every byte order.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "line_text.h"
#include "solve_line_input.h"

namespace {

using LineText::TextOf;

// Clues written in C++'s default notation, one blank between two: NaN as "nan", the infinities as "inf" and "-inf".
std::string CluesText(const LineSolver::ClueValues& clues) {
    std::ostringstream text;
    const char* separator = "";
    for (const double clue : clues) {
        text << separator << clue;
        separator = " ";
    }
    return text.str();
}

struct SeedCase {
    const char* name;
    std::string_view line;
    std::string_view clues;
};

const SeedCase seedCases[] = {
    {"nan_inf", ".#x............", "nan inf -inf 2.5 0 0 0 0"},
    {"odd_sum", ".......#.......", "-3 0.3 3 0.7 0 0 0 0"},
    {"ones", "...............", "1 1 1 1 1 1 1 1"},
    {"open_ten", "...............", "10 0 0 0 0 0 0 0"},
    {"set_aside", "###............", "2 0 0 0 0 0 0 0"},
    {"two_solves", "........x#.....", "8 0 0 0 0 0 0 0"},
};

TEST(SolveLineSeeds, DecodeToWhatTheirNamesSay) {
    for (const auto& c : seedCases) {
        std::ifstream file(std::string(SOLVE_LINE_SEEDS) + "/" + c.name, std::ios::binary);
        ASSERT_TRUE(file) << c.name;
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_GE(bytes.size(), SolveLineInput::Size) << c.name;
        const SolveLineInput::Line line = SolveLineInput::Decode(bytes.data());
        EXPECT_EQ(TextOf(line.marks), c.line) << c.name;
        EXPECT_EQ(CluesText(line.clues), c.clues) << c.name;
    }
}

}  // namespace
