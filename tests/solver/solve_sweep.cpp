// Prints the solve of many clue sets made of the values a clue box can hold, one case a line, so that the output of two
// architectures can be compared line by line: any difference is a solve that depends on the machine.
//
// The values are those ParseClueText gives for every text of up to two characters (printable ASCII, tab, line feed
// and one non-ASCII letter); they are printed first. Then come three sweeps, each case with one painted cell:
//   - every value in slots 0 to 2, the painted cell at each of the 15 cells;
//   - every value up to 15 in slots 0 to 3, the painted cell at each of the 15 cells;
//   - every value from 0 to 0.9 in slots 0 to 6, the painted cell at cell 7.
// Each case line holds the clue values, the painted cell, the new marks and the codes.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "line_text.h"

namespace {

using namespace LineSolver;

// The distinct clue values of the texts a clue box can hold, in ascending order.
std::vector<double> BoxValues() {
    std::vector<std::string> characters{"", "\t", "\n", "\xc3\xa9"};
    for (char c = ' '; c <= '~'; ++c) characters.emplace_back(1, c);
    std::set<double> values;
    for (const std::string& first : characters) {
        for (const std::string& second : characters) values.insert(ParseClueText(first + second));
    }
    return {values.begin(), values.end()};
}

void PrintCase(const ClueValues& clues, int slotsUsed, int painted) {
    std::string line(LineLength, '.');
    line[painted] = '#';
    const SolveResult result = SolveLine(LineText::MarksFrom(line), clues);
    for (int slot = 0; slot < slotsUsed; ++slot) std::printf("%s%.17g", slot > 0 ? "," : "", clues[slot]);
    std::printf(" %d %s %s\n", painted, LineText::TextOf(result.marks).c_str(),
                LineText::RowText(result.codes).c_str());
}

// Every assignment of the given values to slots 0 to slotsUsed - 1, the later slots 0, each solved with the painted
// cell at every one of the given cells.
void Sweep(const std::vector<double>& values, int slotsUsed, const std::vector<int>& paintedCells) {
    std::vector<std::size_t> pick(slotsUsed, 0);
    while (true) {
        ClueValues clues{};
        for (int slot = 0; slot < slotsUsed; ++slot) clues[slot] = values[pick[slot]];
        for (const int painted : paintedCells) PrintCase(clues, slotsUsed, painted);
        int slot = slotsUsed - 1;
        while (slot >= 0 && ++pick[slot] == values.size()) pick[slot--] = 0;
        if (slot < 0) return;
    }
}

}  // namespace

int main() {
    const std::vector<double> values = BoxValues();
    std::printf("values");
    for (const double value : values) std::printf(" %.17g", value);
    std::printf("\n");

    std::vector<int> everyCell(LineLength);
    for (int i = 0; i < LineLength; ++i) everyCell[i] = i;
    std::vector<double> small;
    std::vector<double> fractions;
    for (const double value : values) {
        if (value <= LineLength) small.push_back(value);
        if (value >= 0 && value < 1) fractions.push_back(value);
    }
    Sweep(values, 3, everyCell);
    Sweep(small, 4, everyCell);
    Sweep(fractions, 7, {7});
    return 0;
}
