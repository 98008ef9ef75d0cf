// The line model's conversions: clue box text to clue value, and cell marks to and from tag texts.
#include <charconv>
#include <limits>
#include <string>

#include "line_solver.h"

namespace LineSolver {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

double ParseClueText(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (!IsBlank(c)) compact.push_back(c);
    }

    std::size_t pos = 0;
    bool negative = false;
    if (pos < compact.size() && (compact[pos] == '+' || compact[pos] == '-')) {
        negative = compact[pos] == '-';
        ++pos;
    }
    const std::size_t numberStart = pos;
    std::size_t digits = 0;
    std::size_t wholeDigits = 0;
    bool seenPeriod = false;
    for (; pos < compact.size(); ++pos) {
        const char c = compact[pos];
        if (IsDigit(c)) {
            ++digits;
            if (!seenPeriod) ++wholeDigits;
        } else if (c == '.' && !seenPeriod) {
            seenPeriod = true;
        } else {
            break;
        }
    }
    if (digits == 0) return 0.0;

    // from_chars reads the period whatever the locale, and rounds correctly.
    double magnitude = 0.0;
    const char* first = compact.data() + numberStart;
    const auto [end, error] = std::from_chars(first, compact.data() + pos, magnitude, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // Only a number without exponent can reach here: too many whole digits overflows, a long fraction underflows.
        const bool overflow = std::string_view(first, pos - numberStart).find_first_not_of("0.") < wholeDigits;
        magnitude = overflow ? std::numeric_limits<double>::max() : 0.0;
    }
    return negative ? -magnitude : magnitude;
}

CellMark MarkFromTag(std::string_view tag) {
    const double value = ParseClueText(tag);
    if (value == static_cast<double>(CellMark::Filled)) return CellMark::Filled;
    if (value == static_cast<double>(CellMark::Crossed)) return CellMark::Crossed;
    return CellMark::Blank;
}

std::string TagFromMark(CellMark mark) {
    switch (mark) {
        case CellMark::Filled:
            return "1";
        case CellMark::Crossed:
            return "2";
        case CellMark::Blank:
            break;
    }
    return "0";
}

}  // namespace LineSolver
