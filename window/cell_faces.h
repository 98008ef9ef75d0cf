// The three cell faces: their resource ids, the mark each one shows and their decoded images.
#pragma once

#include <QImage>
#include <QString>

#include "line_solver.h"

// A cell face, numbered by its resource id.
enum class CellFace { Blank = 1, Filled = 2, Crossed = 3 };

// The face that shows a mark.
[[nodiscard]] CellFace FaceOfMark(LineSolver::CellMark mark);

// The resource path of a face's bitmap, ":/faces/" and its id.
[[nodiscard]] QString FaceResource(CellFace face);

// The decoded 16 x 16 image of a face; each bitmap is decoded once, on first use.
[[nodiscard]] const QImage& FaceImage(CellFace face);
