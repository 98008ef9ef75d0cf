// Looks up the cell faces in the program's resources and keeps each decoded image.
#include "cell_faces.h"

#include <QImageReader>
#include <array>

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
    // Named as BMP and with format detection off, the reader takes Qt's built-in BMP decoder at once. Left to detect,
    // it would first load every image-format plugin installed to ask whether one of them reads BMP.
    QImageReader reader(FaceResource(face), "bmp");
    reader.setAutoDetectImageFormat(false);
    // RGB32 is what the raster paint engine draws from without converting.
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

const QImage& FaceImage(CellFace face) {
    static const std::array<QImage, 3> images = {DecodeFace(CellFace::Blank), DecodeFace(CellFace::Filled),
                                                 DecodeFace(CellFace::Crossed)};
    return images[static_cast<int>(face) - 1];
}
