// Run placement over sets of cells, shared by the row passes and the line solve.
#pragma once

#include <array>
#include <cstdint>

#include "line_solver.h"

namespace LineSolver {

// A set of cells, bit i standing for cell i.
using CellSet = std::uint32_t;

inline constexpr CellSet AllCells = (CellSet{1} << LineLength) - 1;

enum class Direction { TowardsStart, TowardsEnd };

// Where one pass put its runs.
struct RunCells {
    std::array<CellSet, ClueSlots> run{};  // the cells of each slot's run; empty when the run was not placed
    CellSet gaps = 0;                      // the cells a gap was written on

    // Every cell whose placement label the pass wrote.
    [[nodiscard]] CellSet Written() const {
        CellSet written = gaps;
        for (const CellSet cells : run) written |= cells;
        return written;
    }
};

// Places each run on its own at its first fit from the pass's end of the line, among the cells that accept a run.
[[nodiscard]] RunCells PlaceRunCells(CellSet accepting, const ClueValues& clues, Direction direction);

}  // namespace LineSolver
