// Paints a cell's face, shows its mark and reports the mouse buttons pressed on it.
#include "block_cell.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// The cell that took the latest mouse press, and with which button, until any other input comes. Qt makes a press into
// a double click by its time and distance from the press before alone, whichever control took that one and whatever
// came between, so only the whole application sees whether a double click on a cell repeats the press before it.
class PressRecord : public QObject {
  public:
    using QObject::QObject;

    // Records a press of a button on a cell; true when it repeats the recorded one, on that cell with that button.
    bool record(BlockCell* pressed, Qt::MouseButton with) {
        const bool repeat = cell_ == pressed && button_ == with;
        cell_ = pressed;
        button_ = with;
        return repeat;
    }

  protected:
    // Forgets the press on a press on any other control, a key pressed or released or text committed anywhere in the
    // application, the pointer leaving a window and a window being deactivated; a cell records its own presses.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                // A QWindow takes each press before the widget under the pointer, which names the control, does.
                if (receiver->isWidgetType() && !qobject_cast<BlockCell*>(receiver)) cell_ = nullptr;
                break;
            case QEvent::Leave:
                if (receiver->isWindowType()) cell_ = nullptr;
                break;
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::InputMethod:
            case QEvent::WindowDeactivate:
                cell_ = nullptr;
                break;
            default:
                break;
        }
        return false;
    }

  private:
    QPointer<BlockCell> cell_;
    Qt::MouseButton button_ = Qt::NoButton;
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
    Presses().record(this, event->button());
    press(event->button());
}

// The second press of a quick double click on this cell with the same button, with nothing between the two, does not
// count, so a double click changes the mark once, and so does a screen reader's click that its registry sends twice in
// a row. A double click that follows a press elsewhere, such as on the neighbouring cell across the border, or a key,
// is a press like any other.
void BlockCell::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!Presses().record(this, event->button())) press(event->button());
}
