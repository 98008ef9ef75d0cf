// Widget tests of the puzzle window: layout, start-up, clue boxes, focus, cell marking and the Go! and Clear commands.
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "block_cell.h"
#include "puzzle_window.h"
#include "window_probe.h"

using namespace WindowProbe;

namespace {

// Cells and Clues are written out rather than taken from LineSolver, so the expected layout and
// counts are plain numbers. They also bound the loops that index ui_.block and ui_.clue, so they
// must not exceed LineSolver::LineLength and LineSolver::ClueSlots.
constexpr int Cells = 15;
constexpr int Clues = 8;

// Counts the double-click events that widgets receive, those of one widget or, installed on the application, all.
class DoubleClickCounter : public QObject {
  public:
    int count = 0;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // A press reaches the QWindow before the widget under the pointer, so counting without the
        // isWidgetType test would take one double click for two.
        if (event->type() == QEvent::MouseButtonDblClick && receiver->isWidgetType()) ++count;
        // False passes the event on. The cells' own press record is an application-wide filter
        // too, and returning true here would keep the event from both that filter and the cell.
        return false;
    }
};

QString Repeat(const QString& entry, int times) {
    return entry.repeated(times);
}

// The leftmost column of a box where its text leaves dark pixels, inside the frame; -1 when there is none.
int InkLeft(QLineEdit& box) {
    // Skips the outermost 3 pixels on each side, so a dark border is not taken for text. The
    // columns are scanned from the left, so the first dark pixel found gives the answer.
    constexpr int frame = 3;
    const QImage image = box.grab().toImage();
    for (int x = frame; x < image.width() - frame; ++x)
        for (int y = frame; y < image.height() - frame; ++y)
            if (qGray(image.pixel(x, y)) < 128) return x;
    return -1;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot named with _data fills the rows for the slot
// it is named after. QFETCH finds a column by name and type, so both must match the addColumn
// call. The expectations count from a window in its start state, for each row of a table as well.
class WindowTest : public WindowFixture {
    Q_OBJECT

  private slots:
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // The boxes stand edge to edge: box 7 starts at 154 and ends at 176, four pixels before
        // cell 0 at 180.
        for (int i = 0; i < Clues; ++i)
            QTest::addRow("Clue%d", i) << QString("Clue%1").arg(i) << QRect(22 * i, 0, 22, 19);
        // Cells touch as well, which the border presses in quickPresses rely on. Cell 14 starts at
        // 180 + 19 * 14 = 446 and ends at 465, inside the window's width of 467.
        for (int i = 0; i < Cells; ++i)
            QTest::addRow("Block%d", i) << QString("Block%1").arg(i) << QRect(180 + 19 * i, 0, 19, 19);
        // Go! covers 144 up to 225 and Clear starts at 224, so the two buttons share one pixel
        // column.
        QTest::newRow("Go") << "Go" << QRect(144, 24, 81, 33);
        QTest::newRow("Clear") << "Clear" << QRect(224, 24, 81, 33);
    }

    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        auto* control = window_->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), window_.get());
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isVisible());

        // Larger, smaller than the controls need, then maximized: the geometry must not follow the
        // window. At 120 by 20 most controls lie outside the window and still keep their places.
        window_->resize(900, 300);
        QCOMPARE(control->geometry(), geometry);
        window_->resize(120, 20);
        QCOMPARE(control->geometry(), geometry);
        window_->showMaximized();
        QCOMPARE(control->geometry(), geometry);
    }

    void window() {
        QCOMPARE(window_->objectName(), "Form1");
        QCOMPARE(window_->size(), QSize(467, 58));
        QVERIFY(window_->isWindow());
        QVERIFY(!window_->layout());
        // These two are Qt's defaults for a widget without size limits, so the window may be
        // resized freely although it starts at a fixed size.
        QCOMPARE(window_->minimumSize(), QSize(0, 0));
        QCOMPARE(window_->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // findChildren searches the whole tree below the window, so these counts also catch an
        // extra control nested in another widget.
        QCOMPARE(window_->findChildren<QLineEdit*>().size(), Clues);
        QCOMPARE(window_->findChildren<BlockCell*>().size(), Cells);
        QCOMPARE(window_->findChildren<QPushButton*>().size(), 2);
    }

    void startUp() {
        window_->show();
        QCOMPARE(window_->windowTitle(), "Form1");
        QCOMPARE(ClueTexts(ui_), QStringList(Clues, "0"));
        QCOMPARE(TagLine(ui_), Repeat(".", Cells));
        QCOMPARE(FaceLine(ui_), Repeat(".", Cells));
        QCOMPARE(ui_.go->text(), "Go!");
        QCOMPARE(ui_.clear->text(), "Clear");
    }

    void clueBoxes() {
        for (int i = 0; i < Clues; ++i) {
            QLineEdit* box = ui_.clue[i];
            QCOMPARE(box->maxLength(), 2);
            // AlignAbsolute is part of the horizontal mask. Without it Qt mirrors AlignLeft to the
            // right edge when the layout direction is right to left.
            QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
            // family() gives the name that was asked for, not the font the system matched, so this
            // holds on machines that lack the font; the style hint then guides the substitute.
            QCOMPARE(box->font().family(), "MS Sans Serif");
            QCOMPARE(box->font().styleHint(), QFont::SansSerif);
            QCOMPARE(box->font().pointSizeF(), 8.25);
            QVERIFY(box->font().bold());
        }
    }

    // A text that starts with a right-to-left character is shown from the left edge of its box, as any other text is.
    void rightToLeftTextStaysLeft_data() {
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("right-to-left mark then 1") << QString::fromUtf8("\u200f1");
        QTest::newRow("Hebrew letter") << QString::fromUtf8("\u05d0");
        QTest::newRow("Arabic letter") << QString::fromUtf8("\u0628");
        // clang-format on
    }

    void rightToLeftTextStaysLeft() {
        QFETCH(QString, text);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QLineEdit& box = *ui_.clue[4];
        // The digit gives the reference position for the same box and font, so no pixel column has
        // to be written down. With a box 22 wide it must start left of column 7, which shows that
        // the reference itself is at the left.
        box.setText("1");
        const int digitLeft = InkLeft(box);
        QVERIFY(digitLeft >= 0);
        QVERIFY(digitLeft < box.width() / 3);
        box.setText(text);
        const int left = InkLeft(box);
        QVERIFY(left >= 0);
        // One pixel of slack allows for glyphs whose ink starts slightly further in than the
        // digit's.
        QVERIFY2(left <= digitLeft + 1,
                 qPrintable(QStringLiteral("ink starts at %1, a digit at %2").arg(left).arg(digitLeft)));
    }

    void drop() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QLineEdit* box = ui_.clue[2];
        // With the starting 0 still in the box, the limit of two characters would leave room for
        // just one dropped character.
        box->clear();
        QMimeData data;
        data.setText("3456");
        const QPoint point = box->rect().center();
        // The events are built and sent by hand, so no real drag is needed. They only point to the
        // mime data, which therefore has to outlive both of them.
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        // The box takes what fits its maxLength of 2, so 3456 is cut to 34 rather than refused.
        QCOMPARE(box->text(), "34");
    }

    void buttonsAreNotDefault() {
        for (const QPushButton* button : {ui_.go, ui_.clear}) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
            QCOMPARE(button->shortcut(), QKeySequence());
        }
    }

    void enterAndEscape_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void enterAndEscape() {
        QFETCH(int, key);
        QVERIFY(ShowActive(*window_));
        // A clue and a painted cell give a stray Clear something to wipe: it would turn 10 into 0
        // and blank cell 0. A stray Go! would show in its click count.
        SetClues(ui_, {"10"});
        Press(ui_, "#");
        QSignalSpy goClicks(ui_.go, &QPushButton::clicked);
        QSignalSpy clearClicks(ui_.clear, &QPushButton::clicked);
        for (int i = 0; i < Clues; ++i) {
            ui_.clue[i]->setFocus();
            QTest::keyClick(ui_.clue[i], Qt::Key(key));
        }
        QCOMPARE(goClicks.count(), 0);
        QCOMPARE(clearClicks.count(), 0);
        QCOMPARE(window_->windowTitle(), "Form1");
        QCOMPARE(TagLine(ui_), "#" + Repeat(".", Cells - 1));
        QCOMPARE(ui_.clue[0]->text(), "10");
        QVERIFY(window_->isVisible());
    }

    void focusOrder() {
        QVERIFY(ShowActive(*window_));
        QCOMPARE(QApplication::focusWidget(), ui_.clue[0]);
        QList<QWidget*> chain;
        // Ten Tabs go through boxes 1 to 7, Go!, Clear and back to box 0. Cells are missing from
        // the chain because they take no focus.
        for (int i = 1; i < Clues; ++i) chain << ui_.clue[i];
        chain << ui_.go << ui_.clear << ui_.clue[0];
        for (QWidget* next : chain) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), ui_.clear);
    }

    // The first box's 0 is selected at start, as Tab into a box selects its text, so typing replaces it.
    void typingAtStartReplacesTheZero() {
        QVERIFY(ShowActive(*window_));
        QCOMPARE(QApplication::focusWidget(), ui_.clue[0]);
        QCOMPARE(ui_.clue[0]->selectedText(), "0");
        // The 1 replaces the selected 0 and the 0 follows it. Were nothing selected and the cursor
        // at the end, the 1 would make 01 and the full box would refuse the rest.
        QTest::keyClicks(QApplication::focusWidget(), "10");
        QCOMPARE(ClueTexts(ui_), QStringList({"10", "0", "0", "0", "0", "0", "0", "0"}));
    }

    // Clear leaves an untouched 0 as it is, its selection too, so typing into the focused box still replaces it.
    void clearKeepsAnUntouchedZero_data() {
        QTest::addColumn<int>("tabs");
        QTest::newRow("first box at start") << 0;
        QTest::newRow("third box entered with Tab") << 2;
    }

    void clearKeepsAnUntouchedZero() {
        QFETCH(int, tabs);
        QVERIFY(ShowActive(*window_));
        // The number of Tabs is also the index of the box reached, since focus starts in box 0:
        // two Tabs lead to box 2, the third.
        for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QLineEdit* box = ui_.clue[tabs];
        QCOMPARE(QApplication::focusWidget(), box);
        // As the button's accessible action presses it, leaving the focus in the box.
        ui_.clear->click();
        // QLineEdit::setText drops the selection even when the text stays the same, so rewriting
        // the 0 would make the typed 7 end up as 07.
        QCOMPARE(box->selectedText(), "0");
        QTest::keyClicks(box, "7");
        QCOMPARE(box->text(), "7");
    }

    void cellsTakeNoFocus() {
        QVERIFY(ShowActive(*window_));
        for (int i = 0; i < Cells; ++i) {
            QCOMPARE(ui_.block[i]->focusPolicy(), Qt::NoFocus);
            // The place of a character in the press text picks the cell, so i dots before the mark
            // press cell i.
            Press(ui_, QString(i, '.') + '#');
            QCOMPARE(QApplication::focusWidget(), ui_.clue[0]);
        }
    }

    void marking_data() {
        // The seventh character stands for cell 6: # is a left press, x a right, m a middle and b
        // the back button, and a spaced hyphen keeps presses apart so they do not pair into a
        // double click. Tags are 0 for blank, 1 for painted and 2 for crossed. Three lefts thus go
        // 1, 0, 1.
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QString>("tag");
        // Separate presses on cell 6.
        // clang-format off
        QTest::newRow("left on blank paints") << "......#" << "1";
        QTest::newRow("left on painted blanks") << "......# - ......#" << "0";
        QTest::newRow("left on crossed paints") << "......x - ......#" << "1";
        QTest::newRow("right on blank crosses") << "......x" << "2";
        QTest::newRow("right on crossed blanks") << "......x - ......x" << "0";
        QTest::newRow("right on painted crosses") << "......# - ......x" << "2";
        QTest::newRow("middle on blank") << "......m" << "0";
        QTest::newRow("middle on painted") << "......# - ......m" << "1";
        QTest::newRow("middle on crossed") << "......x - ......m" << "2";
        QTest::newRow("three lefts") << "......# - ......# - ......#" << "1";
        QTest::newRow("back button") << "......# - ......b" << "1";
        // clang-format on
    }

    void marking() {
        QFETCH(QString, presses);
        QFETCH(QString, tag);
        constexpr int cell = 6;
        const QStringList cluesBefore{"3", "1", "0", "0", "0", "0", "0", "0"};
        SetClues(ui_, cluesBefore);
        Press(ui_, presses);
        // A press marks the cell and opens no menu, which would take the next press.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(ui_.block[cell]->tag(), tag);
        QCOMPARE(FaceLine(ui_), TagLine(ui_));
        QString line = Repeat(".", Cells);
        // Copies the pressed cell's mark into the expected line, so the comparison below tests
        // only that the other fourteen cells stayed blank; the tag check above covers cell 6.
        line[cell] = TagLine(ui_)[cell];
        QCOMPARE(TagLine(ui_), line);
        QCOMPARE(ClueTexts(ui_), cluesBefore);
        QCOMPARE(window_->windowTitle(), "Form1");
    }

    void onlyThePressCounts() {
        // The mark must be there before the button is released, and neither the release nor a
        // later move may toggle it again.
        QTest::mousePress(ui_.block[2], Qt::LeftButton);
        QCOMPARE(ui_.block[2]->tag(), "1");
        QTest::mouseRelease(ui_.block[2], Qt::LeftButton);
        QTest::mouseMove(ui_.block[2], QPoint(3, 3));
        QCOMPARE(ui_.block[2]->tag(), "1");
    }

    // Qt pairs two presses into a double click by their time and distance alone. The second press of a double click
    // does not count only when the press before it was on the same cell with the same button and nothing came between:
    // a press that lands on the neighbour across a border, or follows a key or the pointer leaving the window, counts.
    void quickPresses_data() {
        QTest::addColumn<QString>("presses");
        // The expected number of double-click events proves that Qt really paired the presses.
        // Without it, a row could pass merely because its presses came too slowly.
        QTest::addColumn<int>("doubleClicks");
        QTest::addColumn<QString>("line");
        // clang-format off
        QTest::newRow("left on cell 4, then on cell 5") << "....#|.....#" << 1 << "....##.........";
        QTest::newRow("right on cell 4, then on cell 5") << "....x|.....x" << 1 << "....xx.........";
        QTest::newRow("last clue box, then cell 0") << "Clue8|#" << 1 << "#..............";
        // The first press paints cell 0 and the press on the clue box clears the record. The last
        // press arrives as a double click but repeats nothing recorded, so it counts and blanks
        // the cell.
        QTest::newRow("cell 0, later the last clue box, then cell 0") << "# - Clue8|#" << 1 << "...............";
        QTest::newRow("double click on cell 4") << "....# ....#" << 1 << "....#..........";
        // Qt delivers press, double click, press. The first paints, the second is dropped as a
        // repeat, and the third is an ordinary press that blanks the cell.
        QTest::newRow("triple click on cell 4") << "....# ....# ....#" << 1 << "...............";
        // Different buttons do not pair, so no double click arises and both presses count:
        // painted, then crossed.
        QTest::newRow("left then right on cell 4") << "....# ....x" << 0 << "....x..........";
        QTest::newRow("left double click on blank paints once") << "# #" << 1 << "#..............";
        QTest::newRow("left double click on painted blanks once") << "# - # #" << 1 << "...............";
        QTest::newRow("right double click on blank crosses once") << "x x" << 1 << "x..............";
        QTest::newRow("left double click on crossed paints once") << "x - # #" << 1 << "#..............";
        QTest::newRow("right double click on painted crosses once") << "# - x x" << 1 << "x..............";
        QTest::newRow("middle double click does nothing") << "# - m m" << 1 << "#..............";
        QTest::newRow("cell 4, Space on Go!, cell 4") << "....# Space ....#" << 1 << "....#..........";
        // The key clears the record, so the second press counts and blanks the cell even though Qt
        // sends it as a double click.
        QTest::newRow("cell 4, a key typed into Clue 1, cell 4") << "....# Clue1:5 ....#" << 1 << "...............";
        QTest::newRow("cell 4, out of the window and back, cell 4") << "....# out ....#" << 1 << "...............";
        QTest::newRow("cell 4, another window active, cell 4") << "....# away ....#" << 1 << "...............";
        // clang-format on
    }

    void quickPresses() {
        QFETCH(QString, presses);
        QFETCH(int, doubleClicks);
        QFETCH(QString, line);
        QVERIFY(ShowActive(*window_));
        DoubleClickCounter counter;
        // On the application object the filter sees the events of all widgets, including both
        // sides of a border. Qt drops the filter when the counter is destroyed at the end of the
        // test.
        qApp->installEventFilter(&counter);
        Press(ui_, presses);
        QCOMPARE(counter.count, doubleClicks);
        QCOMPARE(TagLine(ui_), line);
        QCOMPARE(FaceLine(ui_), line);
    }

    // Each line of the table that the window's tests share, through the window: the clue texts set, the marks
    // pressed, then after each Go! press the cells and the title are what the solver makes of them.
    void go_data() {
        QTest::addColumn<QStringList>("clues");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<int>("presses");
        QFile table(QStringLiteral(WINDOW_LINES));
        QVERIFY2(table.open(QIODevice::ReadOnly), qPrintable(table.fileName()));
        const QJsonArray lines = QJsonDocument::fromJson(table.readAll()).object()[QStringLiteral("lines")].toArray();
        // Malformed JSON or a missing lines key yields an empty array instead of an error, so this
        // check is what stops the test from passing with no rows.
        QVERIFY(!lines.isEmpty());
        for (const auto& line : lines) {
            const QJsonObject row = line.toObject();
            QStringList clues;
            for (const auto& clue : row[QStringLiteral("clues")].toArray()) clues << clue.toString();
            QTest::newRow(qPrintable(row[QStringLiteral("name")].toString()))
                << clues << row[QStringLiteral("marks")].toString() << row[QStringLiteral("presses")].toInt();
        }
    }

    void go() {
        QFETCH(QStringList, clues);
        QFETCH(QString, marks);
        QFETCH(int, presses);
        SetClues(ui_, clues);
        Press(ui_, marks);
        const QStringList cluesBefore = ClueTexts(ui_);
        // Shows that the boxes hold the row's texts unaltered; a text over the two-character limit
        // would be cut and fail here rather than as a puzzling solver mismatch.
        QCOMPARE(cluesBefore.mid(0, clues.size()), clues);
        // Marks may be shorter than the line and are padded with blanks: #x becomes # and x
        // followed by thirteen dots.
        QCOMPARE(TagLine(ui_), marks.leftJustified(Cells, '.'));
        LineSolver::LineMarks line = LineText::MarksFrom(marks.leftJustified(Cells, '.').toStdString());
        // Slots beyond the row's clues stay 0, matching the boxes that still show their starting
        // 0.
        LineSolver::ClueValues values{};
        for (int n = 0; n < clues.size(); ++n) values[n] = LineSolver::ParseClueText(clues[n].toStdString());
        for (int press = 1; press <= presses; ++press) {
            const LineSolver::SolveResult expected = LineSolver::SolveLine(line, values);
            Press(ui_, "Go!");
            QCOMPARE(TagLine(ui_), LineOf(expected.marks));
            QCOMPARE(FaceLine(ui_), LineOf(expected.marks));
            QCOMPARE(window_->windowTitle(), QString::fromStdString(expected.title));
            // The next Go! starts from the marks the last one left, so the solver is fed its own
            // result in step with the window.
            line = expected.marks;
        }
        QCOMPARE(ClueTexts(ui_), cluesBefore);
    }

    void pressAfterGo() {
        SetClues(ui_, {"10"});
        Press(ui_, "Go!");
        // A run of 10 in 15 cells covers 0 to 9 at its leftmost and 5 to 14 at its rightmost, so
        // only the shared cells 5 to 9 are certain.
        QCOMPARE(TagLine(ui_), ".....#####.....");
        // Presses act on the marks Go! wrote: the left press blanks painted cell 5, the right
        // press crosses painted cell 6, and cells 7 to 9 stay painted.
        Press(ui_, ".....#x");
        QCOMPARE(TagLine(ui_), "......x###.....");
        QCOMPARE(FaceLine(ui_), TagLine(ui_));
    }

    void clearAfterGo() {
        SetClues(ui_, {"3", "x", "12", "1", "-2", " 4", "1", "9"});
        Press(ui_, "#x......#");
        Press(ui_, "Go!");
        const QString title = window_->windowTitle();
        // Go! must have changed the title first, or the last check could not tell a title that
        // Clear kept from one it set back to Form1.
        QVERIFY(title != "Form1");
        Press(ui_, "Clear");
        QCOMPARE(ClueTexts(ui_), QStringList(Clues, "0"));
        QCOMPARE(TagLine(ui_), Repeat(".", Cells));
        QCOMPARE(FaceLine(ui_), Repeat(".", Cells));
        QCOMPARE(window_->windowTitle(), title);
    }

    void clearKeepsStartTitle() {
        SetClues(ui_, {"5"});
        Press(ui_, "xx#");
        Press(ui_, "Clear");
        QCOMPARE(window_->windowTitle(), "Form1");
        QCOMPARE(ClueTexts(ui_), QStringList(Clues, "0"));
        QCOMPARE(TagLine(ui_), Repeat(".", Cells));
    }
};

// Creates the QApplication that widgets need and runs the tests. The moc file is included after it
// because a class with Q_OBJECT declared in a source file needs its generated code in the same
// translation unit.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
