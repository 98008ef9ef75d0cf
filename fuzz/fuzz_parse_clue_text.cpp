// Fuzzes the clue text conversion against a plain reading of the blank-stripped numeric prefix.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "line_solver.h"

namespace {

// Strips blanks, keeps the longest prefix of the form [sign] digits [. digits] with at least one digit, and hands
// it to strtod, which reads it the same way in the C locale the fuzzer runs in.
double ReferenceValue(std::string_view text) {
    std::string stripped;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') stripped += c;
    }
    std::size_t end = 0;
    if (end < stripped.size() && (stripped[end] == '+' || stripped[end] == '-')) ++end;
    bool digits = false;
    bool period = false;
    for (; end < stripped.size(); ++end) {
        const char c = stripped[end];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !period) {
            period = true;
        } else {
            break;
        }
    }
    if (!digits) return 0.0;
    const double value = std::strtod(stripped.substr(0, end).c_str(), nullptr);
    // Beyond the double range the conversion saturates instead of giving an infinity.
    if (std::isinf(value)) return std::copysign(std::numeric_limits<double>::max(), value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double value = LineSolver::ParseClueText(text);
    const double expected = ReferenceValue(text);
    if (!std::isfinite(value)) std::abort();
    // Subnormal results may differ by the underflow rule; the clue boxes never hold more than two characters.
    const bool bothTiny = std::fabs(value) < std::numeric_limits<double>::min() &&
                          std::fabs(expected) < std::numeric_limits<double>::min();
    if (value != expected && !bothTiny) {
        std::fprintf(stderr, "ParseClueText gave %.17g, the plain reading %.17g\n", value, expected);
        std::abort();
    }
    return 0;
}
