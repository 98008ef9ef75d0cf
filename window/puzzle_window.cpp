// Lays out the window, marks cells on mouse presses and runs the Go! and Clear commands through the line solver.
#include "puzzle_window.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include "accessibility.h"
#include "block_cell.h"

namespace {

constexpr QSize ClientSize(467, 58);
constexpr QSize ClueSize(22, 19);
constexpr QSize BlockSize(19, 19);
constexpr int BlockLeft = 180;
constexpr QRect GoGeometry(144, 24, 81, 33);
constexpr QRect ClearGeometry(224, 24, 81, 33);
constexpr int ClueMaxLength = 2;

// The length limit counts UTF-16 units and cuts a character of two (an emoji) in half when only one unit is left;
// this drops the half, so a character that does not fit is not taken at all.
class WholeCharacters : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override {
        for (qsizetype i = 0; i < input.size();) {
            if (input[i].isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate()) {
                i += 2;
            } else if (input[i].isSurrogate()) {
                input.remove(i, 1);
                if (pos > i) --pos;
            } else {
                ++i;
            }
        }
        return Acceptable;
    }
};

QFont ClueFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}

QPushButton* MakeButton(const QString& text, const QString& name, const QRect& geometry, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // Neither button answers Enter or Esc.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// True when a box shows an untouched "0", as start-up or setting its text leaves it: no undo or redo history, and
// either the caret after the 0 or the whole 0 selected (the first box at start, any box entered with Tab). Setting the
// text again would tell assistive technology that a "0" was deleted and inserted, and would drop a selection that lets
// typing replace the 0.
bool ShowsFreshZero(const QLineEdit& box) {
    if (box.text() != QLatin1String("0") || box.isUndoAvailable() || box.isRedoAvailable()) return false;
    return box.hasSelectedText() ? box.selectedText() == box.text() : box.cursorPosition() == 1;
}

}  // namespace

PuzzleWindow::PuzzleWindow(QWidget* parent) : QWidget(parent) {
    // First: Qt builds a widget's accessible interface the first time anything asks for it and keeps it, and setting
    // the title asks whenever assistive technology is listening.
    InstallAccessibleInterfaces();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    resize(ClientSize);
    load();
}

void PuzzleWindow::load() {
    const QFont font = ClueFont();
    for (int i = 0; i < LineSolver::ClueSlots; ++i) {
        auto* clue = new QLineEdit(QStringLiteral("0"), this);
        clue->setObjectName(QStringLiteral("Clue%1").arg(i));
        clue->setAccessibleName(QStringLiteral("Clue %1").arg(i + 1));
        clue->setFont(font);
        clue->setMaxLength(ClueMaxLength);
        clue->setValidator(new WholeCharacters(clue));
        // Absolute, so a text that starts with a right-to-left character stays on the left too.
        clue->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        clue->setGeometry(QRect(QPoint(ClueSize.width() * i, 0), ClueSize));
        clue_[i] = clue;
    }
    for (int i = 0; i < LineSolver::LineLength; ++i) {
        auto* block = new BlockCell(this);
        block->setObjectName(QStringLiteral("Block%1").arg(i));
        block->setAccessibleName(QStringLiteral("Cell %1").arg(i + 1));
        block->showMark(LineSolver::CellMark::Blank);
        block->setGeometry(QRect(QPoint(BlockLeft + BlockSize.width() * i, 0), BlockSize));
        connect(block, &BlockCell::pressed, this, [this, i](Qt::MouseButton button) { markCell(i, button); });
        block_[i] = block;
    }
    go_ = MakeButton(QStringLiteral("Go!"), QStringLiteral("Go"), GoGeometry, this);
    clear_ = MakeButton(QStringLiteral("Clear"), QStringLiteral("Clear"), ClearGeometry, this);
    connect(go_, &QPushButton::clicked, this, &PuzzleWindow::goClicked);
    connect(clear_, &QPushButton::clicked, this, &PuzzleWindow::clearClicked);

    for (int i = 1; i < LineSolver::ClueSlots; ++i) setTabOrder(clue_[i - 1], clue_[i]);
    setTabOrder(clue_[LineSolver::ClueSlots - 1], go_);
    setTabOrder(go_, clear_);
    clue_[0]->setFocus();
    // Selected, as Tab into a box leaves it, so that typing at start replaces the 0.
    clue_[0]->selectAll();
}

void PuzzleWindow::markCell(int index, Qt::MouseButton button) {
    using LineSolver::CellMark;
    BlockCell& block = *block_[index];
    const CellMark now = block.mark();
    CellMark next;
    if (button == Qt::LeftButton) {
        next = now == CellMark::Filled ? CellMark::Blank : CellMark::Filled;
    } else if (button == Qt::RightButton) {
        next = now == CellMark::Crossed ? CellMark::Blank : CellMark::Crossed;
    } else {
        return;
    }
    block.showMark(next);
    // A screen reader speaks a name change only for the focused object, and cells never take the focus.
    AnnounceName(&block);
}

void PuzzleWindow::goClicked() {
    LineSolver::LineMarks marks{};
    for (int i = 0; i < LineSolver::LineLength; ++i) marks[i] = block_[i]->mark();
    LineSolver::ClueValues clues{};
    for (int n = 0; n < LineSolver::ClueSlots; ++n)
        clues[n] = LineSolver::ParseClueText(clue_[n]->text().toStdString());

    const LineSolver::SolveResult result = LineSolver::SolveLine(marks, clues);

    for (int i = 0; i < LineSolver::LineLength; ++i) block_[i]->showMark(result.marks[i]);
    const QString title = QString::fromStdString(result.title);
    // The title is Go!'s only visible answer, so a screen reader hears it on every press. A screen reader takes a name
    // change to the same name as no change, so a press that leaves the title as it was announces it instead.
    if (title == windowTitle()) {
        Announce(this, title);
        return;
    }
    setWindowTitle(title);
    // Qt 6.4 and 6.11 tell assistive technology nothing when a window's title changes; Qt 6.8 does, and a screen reader
    // takes the second event for the same name as no change.
    QAccessibleEvent titleChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&titleChanged);
}

void PuzzleWindow::clearClicked() {
    for (int i = 0; i < LineSolver::LineLength; ++i) {
        if (i < LineSolver::ClueSlots && !ShowsFreshZero(*clue_[i])) clue_[i]->setText(QStringLiteral("0"));
        block_[i]->showMark(LineSolver::CellMark::Blank);
    }
    Announce(this, ClearedAnnouncement);
}
