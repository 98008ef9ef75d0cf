// One cell of the line on screen: shows a face stretched to its size and carries the cell's mark as its tag.
#pragma once

#include <QString>
#include <QWidget>

#include "cell_faces.h"
#include "line_solver.h"

class BlockCell : public QWidget {
    Q_OBJECT

  public:
    explicit BlockCell(QWidget* parent = nullptr);

    // The hidden tag text that holds the cell's mark: "0", "1" or "2".
    [[nodiscard]] const QString& tag() const { return tag_; }

    // The mark the tag holds.
    [[nodiscard]] LineSolver::CellMark mark() const;

    // The face the cell shows.
    [[nodiscard]] CellFace face() const { return face_; }

    // Shows a mark: writes it into the tag, shows its face and, when the mark differs from the one shown before, tells
    // assistive technology that the cell's accessible name changed.
    void showMark(LineSolver::CellMark mark);

    // Reports a press of a mouse button on the cell; the mouse and the cell's accessible actions both press here.
    void press(Qt::MouseButton button);

  signals:
    // A mouse button went down over the cell.
    void pressed(Qt::MouseButton button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QString tag_ = QString::fromStdString(LineSolver::TagFromMark(LineSolver::CellMark::Blank));
    CellFace face_ = CellFace::Blank;
};
