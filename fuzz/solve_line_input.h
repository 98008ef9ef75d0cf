// The line solve fuzzer's input: the marks and clues that its bytes stand for, the same on every architecture.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "line_solver.h"

namespace SolveLineInput {

using namespace LineSolver;

// One byte per cell, of which the low two bits pick the mark (3 stands for a value outside the three marks), then
// eight clues, each the 8 bytes of its IEEE 754 bits, least significant byte first, whatever the machine's own order.
constexpr std::size_t ClueBytes = 8;
constexpr std::size_t Size = LineLength + ClueSlots * ClueBytes;

// The marks and clues of one input.
struct Line {
    LineMarks marks;
    ClueValues clues;
};

// The line that the first Size bytes of data stand for.
inline Line Decode(const std::uint8_t* data) {
    Line line{};
    for (int i = 0; i < LineLength; ++i) line.marks[i] = static_cast<CellMark>(data[i] & 3);
    for (int slot = 0; slot < ClueSlots; ++slot) {
        const std::uint8_t* bytes = data + LineLength + slot * ClueBytes;
        std::uint64_t bits = 0;
        for (std::size_t k = 0; k < ClueBytes; ++k) bits |= std::uint64_t{bytes[k]} << (8 * k);
        line.clues[slot] = std::bit_cast<double>(bits);
    }
    return line;
}

}  // namespace SolveLineInput
