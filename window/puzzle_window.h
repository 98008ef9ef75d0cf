// The Form1 window: 8 clue boxes, 15 cells and the Go! and Clear buttons for one puzzle line.
#pragma once

#include <QWidget>
#include <array>

#include "line_solver.h"

class BlockCell;
class QLineEdit;
class QPushButton;

class PuzzleWindow : public QWidget {
    Q_OBJECT

  public:
    // Creates the window with every clue "0" and every cell blank.
    explicit PuzzleWindow(QWidget* parent = nullptr);

  private:
    // Creates and places the clue boxes, cells and buttons.
    void load();
    // Marks a cell on a press of a mouse button: left paints or blanks, right crosses or blanks, others do nothing.
    void markCell(int index, Qt::MouseButton button);
    // Solves the line the window shows and shows the result in the cells and the title.
    void goClicked();
    // Puts every clue back to "0" and every cell back to blank.
    void clearClicked();

    std::array<QLineEdit*, LineSolver::ClueSlots> clue_{};
    std::array<BlockCell*, LineSolver::LineLength> block_{};
    QPushButton* go_ = nullptr;
    QPushButton* clear_ = nullptr;
};
