// Reads and drives a puzzle window the way a user does: clue texts, cell tags and faces, presses and typing; and the
// base classes of the widget tests.
#pragma once

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QStyleHints>
#include <QTest>
#include <array>
#include <memory>

#include "accessibility.h"
#include "block_cell.h"
#include "cell_faces.h"
#include "line_solver.h"
#include "line_text.h"
#include "puzzle_window.h"

namespace WindowProbe {

// Sets Qt's platform to offscreen unless QT_QPA_PLATFORM names one, so a widget test runs without a display.
inline void UseOffscreenUnlessSet() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The window's controls, looked up once by name.
struct Controls {
    std::array<QLineEdit*, LineSolver::ClueSlots> clue{};
    std::array<BlockCell*, LineSolver::LineLength> block{};
    QPushButton* go = nullptr;
    QPushButton* clear = nullptr;
};

inline Controls FindControls(const PuzzleWindow& window) {
    Controls controls;
    for (int n = 0; n < LineSolver::ClueSlots; ++n)
        controls.clue[n] = window.findChild<QLineEdit*>(QStringLiteral("Clue%1").arg(n));
    for (int i = 0; i < LineSolver::LineLength; ++i)
        controls.block[i] = window.findChild<BlockCell*>(QStringLiteral("Block%1").arg(i));
    controls.go = window.findChild<QPushButton*>(QStringLiteral("Go"));
    controls.clear = window.findChild<QPushButton*>(QStringLiteral("Clear"));
    return controls;
}

// Shows a window, activates it and waits until it is active; false if it never became active.
inline bool ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// What Go! reads from the window: the marks from the cells' tags and the clues from the boxes' texts.
struct Shown {
    LineSolver::LineMarks marks{};
    LineSolver::ClueValues clues{};
};

// The line and clues the window shows right now.
inline Shown ReadShown(const Controls& window) {
    Shown shown;
    for (int i = 0; i < LineSolver::LineLength; ++i) shown.marks[i] = window.block[i]->mark();
    for (int n = 0; n < LineSolver::ClueSlots; ++n)
        shown.clues[n] = LineSolver::ParseClueText(window.clue[n]->text().toUtf8().toStdString());
    return shown;
}

// The texts of the eight clue boxes.
inline QStringList ClueTexts(const Controls& window) {
    QStringList texts;
    for (const QLineEdit* box : window.clue) texts << box->text();
    return texts;
}

// Sets the first clue boxes' texts directly, leaving the others as they are.
inline void SetClues(const Controls& window, const QStringList& texts) {
    for (qsizetype n = 0; n < texts.size(); ++n) window.clue[n]->setText(texts[n]);
}

// Types text into a box one key event per character, as a keyboard does: printable ASCII with its key, anything
// else (a tab included, which would move the focus) as the character's text alone.
inline void TypeText(QLineEdit* box, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, units);
        if (units == 1 && character[0] >= QChar(' ') && character[0] <= QChar('~'))
            QTest::keyClick(box, character[0].toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, character, Qt::NoModifier);
        i += units - 1;
    }
}

// Empties a box with the keys a user would press.
inline void EmptyBox(QLineEdit* box) {
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
}

// Where on a control a press lands: the middle, or beside its left or right border, on the middle row.
enum class Spot { Middle, LeftEdge, RightEdge };

// The point of the window where a press on a control lands.
inline QPoint PointOn(const QWidget* control, Spot spot) {
    const QRect area = control->geometry();
    const int x = spot == Spot::LeftEdge ? area.left() : spot == Spot::RightEdge ? area.right() : area.center().x();
    return {x, area.center().y()};
}

// Presses steps, separated by blanks: a line as the solver's are written, one character a cell from cell 0 ('#' left
// press, 'x' right, 'm' middle, 'b' back button, 'p' paint action, 'c' cross action, '.' none); "Go!", "Clear" or
// "Clue8" presses that control; "Clue1:5" types 5 into Clue 1; "Space" presses Space on Go!; "out" takes the pointer
// out of the window and back; "away" activates another window and this one again; "-" waits out the double-click
// interval, so that two presses on one spot are a double click only without it; a '|' between two steps puts the
// presses beside it either side of their controls' border.
inline void Press(const Controls& window, const QString& steps) {
    QWidget* top = window.go->window();
    // Through the window, as the platform delivers presses, so that Qt pairs them into double clicks as it would.
    if (!top->isVisible()) ShowActive(*top);
    QWindow* handle = top->windowHandle();
    constexpr int apart = 40;
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QPoint lastAt;
    auto click = [&](const QWidget* control, Qt::MouseButton button, Spot where) {
        lastAt = PointOn(control, where);
        const QPointF global = handle->mapToGlobal(QPointF(lastAt));
        // The platform's pointer moves to the spot first, as a real one does: Qt sends a right press's context menu to
        // the widget the platform last reported the pointer over (a window shown later reports it entering where the
        // pointer is), and that must be the control pressed.
        QCursor::setPos(handle->screen(), global.toPoint());
        QApplication::processEvents();
        qt_handleMouseEvent(handle, lastAt, global, button, button, QEvent::MouseButtonPress, {},
                            QTest::lastMouseTimestamp += apart);
        qt_handleMouseEvent(handle, lastAt, global, {}, button, QEvent::MouseButtonRelease, {},
                            QTest::lastMouseTimestamp += apart);
    };
    for (const QString& joined : steps.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = joined.split(u'|');
        for (qsizetype part = 0; part < parts.size(); ++part) {
            const QString& step = parts[part];
            // The first press of a step after a '|' lands beside its left border, the last before one beside its right.
            auto spot = [&](bool firstPress, bool lastPress) {
                if (firstPress && part > 0) return Spot::LeftEdge;
                if (lastPress && part + 1 < parts.size()) return Spot::RightEdge;
                return Spot::Middle;
            };
            const qsizetype colon = step.indexOf(u':');
            if (step == u"-") {
                QTest::lastMouseTimestamp += interval + apart;
            } else if (step == u"Go!" || step == u"Clear") {
                click(step == u"Go!" ? window.go : window.clear, Qt::LeftButton, spot(true, true));
            } else if (step.startsWith(u"Clue")) {
                QLineEdit* box = window.clue.at(step.mid(4, colon < 0 ? -1 : colon - 4).toInt() - 1);
                if (colon < 0) {
                    click(box, Qt::LeftButton, spot(true, true));
                } else {
                    box->setFocus();
                    for (const QChar key : step.mid(colon + 1)) QTest::keyClick(handle, key.toLatin1());
                }
            } else if (step == u"Space") {
                window.go->setFocus();
                QTest::keyClick(handle, Qt::Key_Space);
            } else if (step == u"out") {
                // What Qt sends a window when the platform reports the pointer leaving it and coming back.
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(handle, &leave);
                QEnterEvent enter(lastAt, lastAt, handle->mapToGlobal(QPointF(lastAt)));
                QCoreApplication::sendEvent(handle, &enter);
            } else if (step == u"away") {
                QWidget other;
                ShowActive(other);
                ShowActive(*top);
            } else {
                qsizetype firstPress = -1;
                qsizetype lastPress = -1;
                for (qsizetype i = 0; i < step.size(); ++i) {
                    if (step[i] == u'.') continue;
                    if (firstPress < 0) firstPress = i;
                    lastPress = i;
                }
                for (qsizetype i = 0; i < step.size(); ++i) {
                    BlockCell* cell = window.block.at(i);
                    const Spot where = spot(i == firstPress, i == lastPress);
                    QAccessibleActionInterface* actions =
                        QAccessible::queryAccessibleInterface(cell)->actionInterface();
                    switch (step[i].toLatin1()) {
                        case '#':
                            click(cell, Qt::LeftButton, where);
                            break;
                        case 'x':
                            click(cell, Qt::RightButton, where);
                            break;
                        case 'm':
                            click(cell, Qt::MiddleButton, where);
                            break;
                        case 'b':
                            click(cell, Qt::BackButton, where);
                            break;
                        case 'p':
                            actions->doAction(TogglePaintAction);
                            break;
                        case 'c':
                            actions->doAction(ToggleCrossAction);
                            break;
                        case '.':
                            break;
                        default:
                            QFAIL(qPrintable(QStringLiteral("no press is written %1").arg(step)));
                    }
                }
            }
        }
    }
    QApplication::processEvents();
    // The next presses are separate from these.
    QTest::lastMouseTimestamp += interval + apart;
}

// True when the text holds no half of a UTF-16 surrogate pair.
inline bool WholeCharacters(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return false;
        }
    }
    return true;
}

// The line written one character a cell: '.' blank, '#' painted, 'x' crossed.
inline QString LineOf(const LineSolver::LineMarks& marks) {
    return QString::fromStdString(LineText::TextOf(marks));
}

// The cells as their tags say.
inline QString TagLine(const Controls& window) {
    return LineOf(ReadShown(window).marks);
}

// The cells as their faces show them.
inline QString FaceLine(const Controls& window) {
    LineSolver::LineMarks marks{};
    for (int i = 0; i < LineSolver::LineLength; ++i)
        for (const auto mark : {LineSolver::CellMark::Filled, LineSolver::CellMark::Crossed})
            if (window.block[i]->face() == FaceOfMark(mark)) marks[i] = mark;
    return LineOf(marks);
}

// Empty when every cell's tag and face show the given marks, else a line naming what the window shows instead.
inline QString CellsDiffer(const Controls& window, const LineSolver::LineMarks& marks) {
    bool same = true;
    for (int i = 0; i < LineSolver::LineLength; ++i)
        same = same && window.block[i]->tag() == QString::fromStdString(LineSolver::TagFromMark(marks[i])) &&
               window.block[i]->face() == FaceOfMark(marks[i]);
    if (same) return {};
    return QStringLiteral("want %1, tags %2, faces %3").arg(LineOf(marks), TagLine(window), FaceLine(window));
}

// The base of every widget test class: Qt Test runs it on the offscreen platform unless QT_QPA_PLATFORM names another.
class OffscreenTest : public QObject {
  public:
    // Before Qt Test makes the application.
    static void initMain() { UseOffscreenUnlessSet(); }
};

// The base of a widget test class that works the puzzle window: a fresh window for every test function.
class WindowFixture : public OffscreenTest {
    Q_OBJECT

  protected:
    std::unique_ptr<PuzzleWindow> window_;
    Controls ui_;

  private slots:
    void init() {
        window_ = std::make_unique<PuzzleWindow>();
        ui_ = FindControls(*window_);
    }
    void cleanup() { window_.reset(); }
};

}  // namespace WindowProbe
