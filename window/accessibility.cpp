// Accessible interfaces for the puzzle window and its cells, installed as a factory so Qt builds them on demand.
#include "accessibility.h"

#include <QAccessibleWidget>

#include "block_cell.h"

namespace {

// The word a cell's accessible name ends with for its mark.
QString MarkWord(LineSolver::CellMark mark) {
    switch (mark) {
        case LineSolver::CellMark::Filled:
            return QStringLiteral("painted");
        case LineSolver::CellMark::Crossed:
            return QStringLiteral("crossed");
        case LineSolver::CellMark::Blank:
            break;
    }
    return QStringLiteral("blank");
}

// A cell as assistive technology sees it: a picture whose name carries its number and mark, since a screen reader's
// flat review reads names only, and whose two actions press the cell the way the mouse buttons do. Orca's flat review
// reads the name of a picture as one item; a table cell, label or button it splits into words.
class AccessibleBlockCell : public QAccessibleWidget {
  public:
    explicit AccessibleBlockCell(BlockCell* cell) : QAccessibleWidget(cell, QAccessible::Graphic) {}

    QString text(QAccessible::Text t) const override {
        const QString text = QAccessibleWidget::text(t);
        if (t != QAccessible::Name) return text;
        return QStringLiteral("%1 %2").arg(text, MarkWord(cell()->mark()));
    }

    QStringList actionNames() const override { return {TogglePaintAction, ToggleCrossAction}; }

    QString localizedActionName(const QString& name) const override { return name; }

    QString localizedActionDescription(const QString& name) const override {
        if (name == TogglePaintAction) return QStringLiteral("Paints the cell, or blanks it when it is painted");
        if (name == ToggleCrossAction) return QStringLiteral("Crosses the cell, or blanks it when it is crossed");
        return {};
    }

    void doAction(const QString& name) override {
        if (name == TogglePaintAction) cell()->press(Qt::LeftButton);
        if (name == ToggleCrossAction) cell()->press(Qt::RightButton);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    BlockCell* cell() const { return static_cast<BlockCell*>(widget()); }
};

// The window as assistive technology sees it: a frame, named by its title, where Go! writes the codes.
class AccessiblePuzzleWindow : public QAccessibleWidget {
  public:
    explicit AccessiblePuzzleWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    QString text(QAccessible::Text t) const override {
        // Not every Qt names a window by its title in-process (6.11 leaves the name empty), so say it here.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* PuzzleAccessibleFactory(const QString& className, QObject* object) {
    // A bare top-level widget is a client area to Qt; as a window it becomes the frame whose title screen readers read.
    if (className == QLatin1String("PuzzleWindow")) return new AccessiblePuzzleWindow(static_cast<QWidget*>(object));
    if (className == QLatin1String("BlockCell")) return new AccessibleBlockCell(static_cast<BlockCell*>(object));
    return nullptr;
}

}  // namespace

QString AccessibleName(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

void Announce(QObject* object, const QString& message) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(object, message);
    QAccessible::updateAccessibility(&announcement);
#else
    (void)object;
    (void)message;
#endif
}

void AnnounceName(QObject* object) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    Announce(object, AccessibleName(object));
#else
    (void)object;
#endif
}

void InstallAccessibleInterfaces() {
    static const bool installed = (QAccessible::installFactory(&PuzzleAccessibleFactory), true);
    (void)installed;
}
