// Reads and drives a puzzle window the way a user does: clue texts, cell tags and faces, presses and typing.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <array>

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

// Marks cells with mouse clicks: '#' a left press, 'x' a right press, anything else none.
inline void PressLine(const Controls& window, const QString& line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '#') QTest::mouseClick(window.block[i], Qt::LeftButton);
        if (line[i] == 'x') QTest::mouseClick(window.block[i], Qt::RightButton);
    }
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

}  // namespace WindowProbe
