// One cell of the line on screen: shows a face stretched to its size and carries the cell's mark as its tag.
#pragma once

#include <QString>
#include <QWidget>

#include "cell_faces.h"

class BlockCell : public QWidget {
    Q_OBJECT

  public:
    explicit BlockCell(QWidget* parent = nullptr);

    // The hidden tag text that holds the cell's mark: "0", "1" or "2".
    [[nodiscard]] const QString& tag() const { return tag_; }

    // Sets the tag text; the accessible description follows it.
    void setTag(const QString& tag);

    // The face the cell shows.
    [[nodiscard]] CellFace face() const { return face_; }

    // Shows a face, stretched to the whole cell.
    void setFace(CellFace face);

  signals:
    // A mouse button went down over the cell.
    void pressed(Qt::MouseButton button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QString tag_;
    CellFace face_ = CellFace::Blank;
};
