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
    void Load();
    void BlockMouseDown(int index, Qt::MouseButton button);
    void GoClick();
    void ClearClick();

    std::array<QLineEdit*, LineSolver::ClueSlots> clue_{};
    std::array<BlockCell*, LineSolver::LineLength> block_{};
    QPushButton* go_ = nullptr;
    QPushButton* clear_ = nullptr;
};
