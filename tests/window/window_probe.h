// Reads a puzzle window the way a user sees it: clue texts, cell tags and faces, and the line solved from them.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <array>

#include "block_cell.h"
#include "cell_faces.h"
#include "line_solver.h"
#include "puzzle_window.h"

namespace WindowProbe {

inline QLineEdit* Clue(const PuzzleWindow& window, int i) {
    return window.findChild<QLineEdit*>(QStringLiteral("Clue%1").arg(i));
}

inline BlockCell* Block(const PuzzleWindow& window, int i) {
    return window.findChild<BlockCell*>(QStringLiteral("Block%1").arg(i));
}

inline QPushButton* Button(const PuzzleWindow& window, const char* name) {
    return window.findChild<QPushButton*>(QLatin1String(name));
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
    for (int n = 0; n < LineSolver::ClueSlots; ++n) controls.clue[n] = Clue(window, n);
    for (int i = 0; i < LineSolver::LineLength; ++i) controls.block[i] = Block(window, i);
    controls.go = Button(window, "Go");
    controls.clear = Button(window, "Clear");
    return controls;
}

// What Go! reads from the window: the marks from the cells' tags and the clues from the boxes' texts.
struct Shown {
    LineSolver::LineMarks marks{};
    LineSolver::ClueValues clues{};
};

// The line and clues the window shows right now.
inline Shown ReadShown(const Controls& window) {
    Shown shown;
    for (int i = 0; i < LineSolver::LineLength; ++i)
        shown.marks[i] = LineSolver::MarkFromTag(window.block[i]->tag().toStdString());
    for (int n = 0; n < LineSolver::ClueSlots; ++n)
        shown.clues[n] = LineSolver::ParseClueText(window.clue[n]->text().toUtf8().toStdString());
    return shown;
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

// The line written one character a cell from the given marks: '.' blank, '#' painted, 'x' crossed.
inline QString LineText(const LineSolver::LineMarks& marks) {
    QString line;
    for (LineSolver::CellMark mark : marks)
        line += mark == LineSolver::CellMark::Filled ? '#' : mark == LineSolver::CellMark::Crossed ? 'x' : '.';
    return line;
}

// The cells as their tags say, with '?' for a tag that is not one of the three.
inline QString TagLine(const Controls& window) {
    QString line;
    for (int i = 0; i < LineSolver::LineLength; ++i) {
        const QString& tag = window.block[i]->tag();
        line += tag == "1" ? '#' : tag == "2" ? 'x' : tag == "0" ? '.' : '?';
    }
    return line;
}

// The cells as their faces show them.
inline QString FaceLine(const Controls& window) {
    QString line;
    for (int i = 0; i < LineSolver::LineLength; ++i) {
        const CellFace face = window.block[i]->face();
        line += face == CellFace::Filled ? '#' : face == CellFace::Crossed ? 'x' : '.';
    }
    return line;
}

// Empty when every cell's tag and face show the given marks, else a line naming what the window shows instead.
inline QString CellsDiffer(const Controls& window, const LineSolver::LineMarks& marks) {
    bool same = true;
    for (int i = 0; i < LineSolver::LineLength; ++i)
        same = same && window.block[i]->tag() == QString::fromStdString(LineSolver::TagFromMark(marks[i])) &&
               window.block[i]->face() == FaceOfMark(marks[i]);
    if (same) return {};
    const QString want = LineText(marks);
    const QString tags = TagLine(window);
    const QString faces = FaceLine(window);
    return QStringLiteral("want %1, tags %2, faces %3").arg(want, tags, faces);
}

}  // namespace WindowProbe
