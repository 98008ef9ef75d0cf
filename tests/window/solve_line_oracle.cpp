// Prints what the solver makes of a line and the clue texts a window shows, for tests that check a running window.
#include <iostream>
#include <stdexcept>

#include "line_solver.h"
#include "line_text.h"

// Takes the line's marks ('.', '#', 'x') and up to eight clue texts, read as the window reads its boxes, the slots
// left out holding 0; prints the solved marks, a tab and the title.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 2 + LineSolver::ClueSlots) {
        std::cerr << "usage: solve_line_oracle LINE [CLUE_TEXT...]  (LINE: 15 of '.', '#', 'x'; up to 8 clue texts)\n";
        return 2;
    }
    LineSolver::ClueValues clues{};
    for (int slot = 0; slot + 2 < argc; ++slot) clues[slot] = LineSolver::ParseClueText(argv[slot + 2]);
    try {
        const LineSolver::SolveResult result = LineSolver::SolveLine(LineText::MarksFrom(argv[1]), clues);
        std::cout << LineText::TextOf(result.marks) << '\t' << result.title << '\n';
    } catch (const std::invalid_argument& error) {
        std::cerr << "solve_line_oracle: " << error.what() << '\n';
        return 2;
    }
    return 0;
}
