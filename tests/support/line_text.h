// Test helpers that write lines, placement rows and code rows as short strings.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "line_solver.h"

namespace LineText {

using namespace LineSolver;

// Marks from a line written with '.' for Blank, '#' for Filled and 'x' for Crossed.
inline LineMarks MarksFrom(std::string_view text) {
    if (text.size() != LineLength) throw std::invalid_argument("a line has 15 cells");
    LineMarks marks{};
    for (int i = 0; i < LineLength; ++i) {
        switch (text[i]) {
            case '.':
                marks[i] = CellMark::Blank;
                break;
            case '#':
                marks[i] = CellMark::Filled;
                break;
            case 'x':
                marks[i] = CellMark::Crossed;
                break;
            default:
                throw std::invalid_argument("a cell is '.', '#' or 'x'");
        }
    }
    return marks;
}

// The line text of a row of marks, the inverse of MarksFrom.
inline std::string TextOf(const LineMarks& marks) {
    std::string text;
    for (const CellMark mark : marks) text += mark == CellMark::Filled ? '#' : mark == CellMark::Crossed ? 'x' : '.';
    return text;
}

// A row of labels or codes from -1 to 9, written with '-' for -1 and one digit for the others.
inline std::string RowText(const std::array<std::int16_t, LineLength>& row) {
    std::string text;
    for (const std::int16_t value : row) text += value < 0 ? '-' : static_cast<char>('0' + value);
    return text;
}

// The initial placement row a line of marks gives.
inline PlacementRow InitialRowOf(std::string_view line) {
    PlacementRow row{};
    const LineMarks marks = MarksFrom(line);
    for (int i = 0; i < LineLength; ++i) row[i] = InitialLabel(marks[i]);
    return row;
}

}  // namespace LineText
