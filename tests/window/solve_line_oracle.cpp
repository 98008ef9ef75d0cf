// Solves lines given on standard input with SolveLine, for tests that check a running window against the solver.
#include <iostream>
#include <sstream>
#include <string>

#include "line_solver.h"
#include "line_text.h"

// Each input line is the marks ('.', '#', 'x') and then up to eight clue texts, all separated by tabs, with the clues
// read as the window reads its boxes; each output line is the solved marks, a tab and the title.
int main() {
    std::string input;
    while (std::getline(std::cin, input)) {
        std::istringstream fields(input);
        std::string marks;
        std::getline(fields, marks, '\t');
        LineSolver::ClueValues clues{};
        std::string text;
        for (int slot = 0; slot < LineSolver::ClueSlots && std::getline(fields, text, '\t'); ++slot)
            clues[slot] = LineSolver::ParseClueText(text);
        const LineSolver::SolveResult result = LineSolver::SolveLine(LineText::MarksFrom(marks), clues);
        std::cout << LineText::TextOf(result.marks) << '\t' << result.title << std::endl;
    }
    return 0;
}
