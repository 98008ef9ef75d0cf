// Looks up the cell faces in the program's resources and keeps each decoded image.
#include "cell_faces.h"

#include <array>

#include "embedded_image.h"

CellFace FaceOfMark(LineSolver::CellMark mark) {
    switch (mark) {
        case LineSolver::CellMark::Filled:
            return CellFace::Filled;
        case LineSolver::CellMark::Crossed:
            return CellFace::Crossed;
        case LineSolver::CellMark::Blank:
            break;
    }
    return CellFace::Blank;
}

QString FaceResource(CellFace face) {
    return QStringLiteral(":/faces/%1").arg(static_cast<int>(face));
}

namespace {

QImage DecodeFace(CellFace face) {
    // RGB32 is what the raster paint engine draws from without converting.
    return ReadEmbeddedImage(FaceResource(face), "bmp").convertToFormat(QImage::Format_RGB32);
}

}  // namespace

const QImage& FaceImage(CellFace face) {
    static const std::array<QImage, 3> images = {DecodeFace(CellFace::Blank), DecodeFace(CellFace::Filled),
                                                 DecodeFace(CellFace::Crossed)};
    return images[static_cast<int>(face) - 1];
}
