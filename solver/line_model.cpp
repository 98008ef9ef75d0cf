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

    // The sign is read here: from_chars takes a minus sign but no plus sign, and must not take a second sign after one.
    std::string_view number = compact;
    const bool negative = !number.empty() && number.front() == '-';
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) number.remove_prefix(1);
    // Only a digit or the period can begin the number; this also keeps from_chars from reading "inf" or "nan".
    if (number.empty() || !(IsDigit(number.front()) || number.front() == '.')) return 0.0;

    // In fixed format, from_chars reads the longest prefix of digits with at most one period among them (and at least
    // one digit), takes the period whatever the locale, and rounds correctly.
    double magnitude = 0.0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), magnitude, std::chars_format::fixed);
    if (error == std::errc::invalid_argument) return 0.0;
    if (error == std::errc::result_out_of_range) {
        // Without an exponent, a nonzero digit before the period overflows; otherwise a long fraction underflowed.
        const std::string_view read(number.data(), static_cast<std::size_t>(end - number.data()));
        const bool overflow = read.substr(0, read.find('.')).find_first_not_of('0') != std::string_view::npos;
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
