// Paints a cell's face, shows its mark and reports the mouse buttons pressed on it.
#include "block_cell.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

BlockCell::BlockCell(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // The face covers every pixel, so nothing needs erasing underneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LineSolver::CellMark BlockCell::mark() const {
    return LineSolver::MarkFromTag(tag_.toStdString());
}

// Marking writes the tag before the face, Go! and Clear the face before the tag; both happen inside one event handler
// and the face reaches the screen only at the next repaint, so nothing outside the cell can see the order and one
// operation serves all three.
void BlockCell::showMark(LineSolver::CellMark mark) {
    const bool changed = mark != this->mark();
    tag_ = QString::fromStdString(LineSolver::TagFromMark(mark));
    face_ = FaceOfMark(mark);
    update();
    if (changed) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void BlockCell::press(Qt::MouseButton button) {
    emit pressed(button);
}

void BlockCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without smooth pixmap transformation the stretch is nearest-neighbour, so the black grid lines stay sharp at
    // any device pixel ratio.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), FaceImage(face_));
}

void BlockCell::mousePressEvent(QMouseEvent* event) {
    press(event->button());
}

// The second press of a quick double click arrives as a double click and does not count, so a double click changes
// the mark once; a screen reader's click that its registry sends twice in a row marks the cell once too.
void BlockCell::mouseDoubleClickEvent(QMouseEvent*) {}
