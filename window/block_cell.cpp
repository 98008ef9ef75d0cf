// Paints a cell's face and reports the mouse buttons pressed on it.
#include "block_cell.h"

#include <QMouseEvent>
#include <QPainter>

#include "line_solver.h"

namespace {

QString DescribeTag(const QString& tag) {
    switch (LineSolver::MarkFromTag(tag.toStdString())) {
        case LineSolver::CellMark::Filled:
            return QStringLiteral("painted");
        case LineSolver::CellMark::Crossed:
            return QStringLiteral("crossed");
        case LineSolver::CellMark::Blank:
            break;
    }
    return QStringLiteral("blank");
}

}  // namespace

BlockCell::BlockCell(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // The face covers every pixel, so nothing needs erasing underneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BlockCell::setTag(const QString& tag) {
    tag_ = tag;
    setAccessibleDescription(DescribeTag(tag));
}

void BlockCell::setFace(CellFace face) {
    face_ = face;
    update();
}

void BlockCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without smooth pixmap transformation the stretch is nearest-neighbour, so the black grid lines stay sharp at
    // any device pixel ratio.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), FaceImage(face_));
}

void BlockCell::mousePressEvent(QMouseEvent* event) {
    emit pressed(event->button());
}

// The second press of a quick double click arrives as a double click; it counts as a press, so a double click toggles
// the mark twice.
void BlockCell::mouseDoubleClickEvent(QMouseEvent* event) {
    emit pressed(event->button());
}
