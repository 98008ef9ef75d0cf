// Paints a cell's face, shows its mark and reports the mouse buttons pressed on it.
#include "block_cell.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// Which control took the mouse press before the latest one, and with which button. Qt makes a press into a double click
// by its time and distance from the press before, whichever control took that one, so only the whole application sees
// whether a double click on a cell is the second press on that same cell.
class PressRecord : public QObject {
  public:
    using QObject::QObject;
    QPointer<QObject> previousReceiver;
    Qt::MouseButton previousButton = Qt::NoButton;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && receiver->isWidgetType()) {
            previousReceiver = latestReceiver_;
            previousButton = latestButton_;
            latestReceiver_ = receiver;
            latestButton_ = static_cast<QMouseEvent*>(event)->button();
        }
        return false;
    }

  private:
    QPointer<QObject> latestReceiver_;
    Qt::MouseButton latestButton_ = Qt::NoButton;
};

// The application's one record, made when its first cell is.
PressRecord& Presses() {
    static QPointer<PressRecord> record;
    if (!record) {
        record = new PressRecord(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(record);
    }
    return *record;
}

}  // namespace

BlockCell::BlockCell(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // The face covers every pixel, so nothing needs erasing underneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Presses();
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

// The second press of a quick double click on this cell with the same button does not count, so a double click changes
// the mark once, and so does a screen reader's click that its registry sends twice in a row. A double click that
// follows a press elsewhere, such as on the neighbouring cell across the border, is a press like any other.
void BlockCell::mouseDoubleClickEvent(QMouseEvent* event) {
    const PressRecord& presses = Presses();
    if (presses.previousReceiver == this && presses.previousButton == event->button()) return;
    press(event->button());
}
