// Widget tests of the puzzle window: layout, start-up, clue boxes, focus, cell marking and the Go! and Clear commands.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "block_cell.h"
#include "puzzle_window.h"
#include "window_probe.h"

namespace {

constexpr int Cells = 15;
constexpr int Clues = 8;

// Counts the double-click events a widget receives.
class DoubleClickCounter : public QObject {
  public:
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) ++count;
        return false;
    }
};

QString Repeat(const QString& entry, int times) {
    return entry.repeated(times);
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<PuzzleWindow> window_;

    QLineEdit* clue(int i) const { return WindowProbe::Clue(*window_, i); }
    BlockCell* block(int i) const { return WindowProbe::Block(*window_, i); }
    QPushButton* button(const char* name) const { return WindowProbe::Button(*window_, name); }

    void showActive() {
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    // The line as the cells' tags say it: '.' blank, '#' painted, 'x' crossed.
    QString tagLine() const { return WindowProbe::TagLine(WindowProbe::FindControls(*window_)); }

    // The line as the cells' faces show it.
    QString faceLine() const { return WindowProbe::FaceLine(WindowProbe::FindControls(*window_)); }

    QStringList clueTexts() const {
        QStringList texts;
        for (int i = 0; i < Clues; ++i) texts << clue(i)->text();
        return texts;
    }

    // Marks cells with mouse clicks: '#' a left press, 'x' a right press, anything else none.
    void pressLine(const QString& line) {
        for (int i = 0; i < line.size(); ++i) {
            if (line[i] == '#') QTest::mouseClick(block(i), Qt::LeftButton);
            if (line[i] == 'x') QTest::mouseClick(block(i), Qt::RightButton);
        }
    }

    void setClues(const QStringList& texts) {
        for (int i = 0; i < texts.size(); ++i) clue(i)->setText(texts[i]);
    }

  private slots:
    void init() { window_ = std::make_unique<PuzzleWindow>(); }
    void cleanup() { window_.reset(); }

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        for (int i = 0; i < Clues; ++i)
            QTest::addRow("Clue%d", i) << QString("Clue%1").arg(i) << QRect(22 * i, 0, 22, 19);
        for (int i = 0; i < Cells; ++i)
            QTest::addRow("Block%d", i) << QString("Block%1").arg(i) << QRect(180 + 19 * i, 0, 19, 19);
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
        QCOMPARE(window_->minimumSize(), QSize(0, 0));
        QCOMPARE(window_->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QCOMPARE(window_->findChildren<QLineEdit*>().size(), Clues);
        QCOMPARE(window_->findChildren<BlockCell*>().size(), Cells);
        QCOMPARE(window_->findChildren<QPushButton*>().size(), 2);
    }

    void startUp() {
        window_->show();
        QCOMPARE(window_->windowTitle(), "Form1");
        QCOMPARE(clueTexts(), QStringList(Clues, "0"));
        QCOMPARE(tagLine(), Repeat(".", Cells));
        QCOMPARE(faceLine(), Repeat(".", Cells));
        QCOMPARE(button("Go")->text(), "Go!");
        QCOMPARE(button("Clear")->text(), "Clear");
    }

    void accessibility() {
        for (int i = 0; i < Clues; ++i) QCOMPARE(clue(i)->accessibleName(), QString("Clue %1").arg(i + 1));
        for (int i = 0; i < Cells; ++i) {
            QCOMPARE(block(i)->accessibleName(), QString("Cell %1").arg(i + 1));
            QCOMPARE(block(i)->accessibleDescription(), "blank");
        }
        pressLine("#x");
        QCOMPARE(block(0)->accessibleDescription(), "painted");
        QCOMPARE(block(1)->accessibleDescription(), "crossed");
    }

    void clueBoxes() {
        for (int i = 0; i < Clues; ++i) {
            QLineEdit* box = clue(i);
            QCOMPARE(box->maxLength(), 2);
            QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
            QCOMPARE(box->font().family(), "MS Sans Serif");
            QCOMPARE(box->font().styleHint(), QFont::SansSerif);
            QCOMPARE(box->font().pointSizeF(), 8.25);
            QVERIFY(box->font().bold());
        }
    }

    void typing_data() {
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("third digit not taken") << true << "123"
                                               << "12";
        QTest::newRow("letters accepted") << true << "ab"
                                          << "ab";
        QTest::newRow("sign and digit") << true << "-3x"
                                        << "-3";
        QTest::newRow("one digit") << true << "9"
                                   << "9";
        QTest::newRow("appended to the 0") << false << "12"
                                           << "01";
        QTest::newRow("blank and digit") << true << " 5"
                                         << " 5";
    }

    void typing() {
        QFETCH(bool, selectAll);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QLineEdit* box = clue(3);
        if (selectAll) QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), text);
        QCOMPARE(window_->windowTitle(), "Form1");
    }

    void paste_data() {
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");
        QTest::newRow("long paste cut to 2") << true << "123456789012345678901234567890"
                                             << "12";
        QTest::newRow("blank first") << true << " 7 8"
                                     << " 7";
        QTest::newRow("short paste") << true << "4"
                                     << "4";
        QTest::newRow("after the 0") << false << "99"
                                     << "09";
    }

    void paste() {
        QFETCH(bool, selectAll);
        QFETCH(QString, clipboard);
        QFETCH(QString, text);
        QLineEdit* box = clue(5);
        QGuiApplication::clipboard()->setText(clipboard);
        if (selectAll) QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), text);
    }

    void drop() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QLineEdit* box = clue(2);
        box->clear();
        QMimeData data;
        data.setText("3456");
        const QPoint point = box->rect().center();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        QCOMPARE(box->text(), "34");
    }

    void buttonsAreNotDefault() {
        for (const char* name : {"Go", "Clear"}) {
            QVERIFY(!button(name)->isDefault());
            QVERIFY(!button(name)->autoDefault());
            QCOMPARE(button(name)->shortcut(), QKeySequence());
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
        showActive();
        setClues({"10"});
        pressLine("#");
        QSignalSpy goClicks(button("Go"), &QPushButton::clicked);
        QSignalSpy clearClicks(button("Clear"), &QPushButton::clicked);
        for (int i = 0; i < Clues; ++i) {
            clue(i)->setFocus();
            QTest::keyClick(clue(i), Qt::Key(key));
        }
        QCOMPARE(goClicks.count(), 0);
        QCOMPARE(clearClicks.count(), 0);
        QCOMPARE(window_->windowTitle(), "Form1");
        QCOMPARE(tagLine(), "#" + Repeat(".", Cells - 1));
        QCOMPARE(clue(0)->text(), "10");
        QVERIFY(window_->isVisible());
    }

    void focusOrder() {
        showActive();
        QCOMPARE(QApplication::focusWidget(), clue(0));
        QList<QWidget*> chain;
        for (int i = 1; i < Clues; ++i) chain << clue(i);
        chain << button("Go") << button("Clear") << clue(0);
        for (QWidget* next : chain) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), button("Clear"));
    }

    void cellsTakeNoFocus() {
        showActive();
        for (int i = 0; i < Cells; ++i) {
            QCOMPARE(block(i)->focusPolicy(), Qt::NoFocus);
            QTest::mouseClick(block(i), Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), clue(0));
        }
    }

    void marking_data() {
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QString>("tag");
        // L left, R right, M middle, one letter per separate press on the same cell.
        QTest::newRow("left on blank paints") << "L"
                                              << "1";
        QTest::newRow("left on painted blanks") << "LL"
                                                << "0";
        QTest::newRow("left on crossed paints") << "RL"
                                                << "1";
        QTest::newRow("right on blank crosses") << "R"
                                                << "2";
        QTest::newRow("right on crossed blanks") << "RR"
                                                 << "0";
        QTest::newRow("right on painted crosses") << "LR"
                                                  << "2";
        QTest::newRow("middle on blank") << "M"
                                         << "0";
        QTest::newRow("middle on painted") << "LM"
                                           << "1";
        QTest::newRow("middle on crossed") << "RM"
                                           << "2";
        QTest::newRow("three lefts") << "LLL"
                                     << "1";
        QTest::newRow("back button") << "LX"
                                     << "1";
    }

    void marking() {
        QFETCH(QString, presses);
        QFETCH(QString, tag);
        constexpr int cell = 6;
        const QStringList cluesBefore{"3", "1", "0", "0", "0", "0", "0", "0"};
        setClues(cluesBefore);
        for (QChar press : presses) {
            const Qt::MouseButton which = press == 'L'   ? Qt::LeftButton
                                          : press == 'R' ? Qt::RightButton
                                          : press == 'M' ? Qt::MiddleButton
                                                         : Qt::BackButton;
            QTest::mouseClick(block(cell), which);
        }
        QCOMPARE(block(cell)->tag(), tag);
        QCOMPARE(faceLine(), tagLine());
        QString line = Repeat(".", Cells);
        line[cell] = tagLine()[cell];
        QCOMPARE(tagLine(), line);
        QCOMPARE(clueTexts(), cluesBefore);
        QCOMPARE(window_->windowTitle(), "Form1");
    }

    void onlyThePressCounts() {
        QTest::mousePress(block(2), Qt::LeftButton);
        QCOMPARE(block(2)->tag(), "1");
        QTest::mouseRelease(block(2), Qt::LeftButton);
        QTest::mouseMove(block(2), QPoint(3, 3));
        QCOMPARE(block(2)->tag(), "1");
    }

    void doubleClick_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("tag");
        QTest::newRow("left on blank toggles twice") << "." << int(Qt::LeftButton) << "0";
        QTest::newRow("right on blank toggles twice") << "." << int(Qt::RightButton) << "0";
        QTest::newRow("left on crossed paints then blanks") << "x" << int(Qt::LeftButton) << "0";
        QTest::newRow("right on painted crosses then blanks") << "#" << int(Qt::RightButton) << "0";
        QTest::newRow("middle does nothing") << "#" << int(Qt::MiddleButton) << "1";
    }

    void doubleClick() {
        QFETCH(QString, before);
        QFETCH(int, button);
        QFETCH(QString, tag);
        showActive();
        pressLine(before);
        DoubleClickCounter counter;
        block(0)->installEventFilter(&counter);
        const QPoint centre = block(0)->geometry().center();
        QTest::mouseDClick(window_->windowHandle(), Qt::MouseButton(button), {}, centre);
        QCOMPARE(counter.count, 1);
        QCOMPARE(block(0)->tag(), tag);
        QCOMPARE(faceLine(), tagLine());
    }

    void go_data() {
        QTest::addColumn<QStringList>("clues");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<int>("goPresses");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("title");
        QTest::newRow("nothing to solve") << QStringList{} << "" << 1 << Repeat(".", 15) << Repeat(":-1", 15);
        QTest::newRow("clue 10") << QStringList{"10"} << "" << 1 << ".....#####....."
                                 << Repeat(":-1", 5) + Repeat(": 2", 5) + Repeat(":-1", 5);
        QTest::newRow("clue 10 twice") << QStringList{"10"} << "" << 2 << ".....#####....."
                                       << Repeat(":-1", 5) + Repeat(": 2", 5) + Repeat(":-1", 5);
        QTest::newRow("painted cell without clues")
            << QStringList{} << "....#" << 1 << Repeat(".", 15) << Repeat(":-1", 4) + ": 1" + Repeat(":-1", 10);
        QTest::newRow("cross kept, paint kept") << QStringList{"8"} << "........x#" << 1 << "########x#....."
                                                << Repeat(": 2", 8) + ": 0: 1" + Repeat(":-1", 5);
        QTest::newRow("second press clears") << QStringList{"8"} << "........x#" << 2 << ".......#......."
                                             << Repeat(": 1", 7) + ": 2: 0: 1" + Repeat(":-1", 5);
        QTest::newRow("clue not a number counts 0")
            << QStringList{"ab", "15"} << "" << 1 << Repeat("#", 15) << Repeat(": 3", 15);
        QTest::newRow("blank around the digit")
            << QStringList{" 7", "7 "} << "" << 1 << "#######.#######" << Repeat(": 2", 7) + ":-1" + Repeat(": 3", 7);
        QTest::newRow("crossed cell stays") << QStringList{"3", "1"} << ".x" << 1 << ".x............."
                                            << ":-1: 0" + Repeat(":-1", 13);
        QTest::newRow("all eight slots") << QStringList(8, "1") << "" << 1 << "#.#.#.#.#.#.#.#"
                                         << ": 2:-1: 3:-1: 4:-1: 5:-1: 6:-1: 7:-1: 8:-1: 9";
        QTest::newRow("too many clues") << QStringList{"8", "8"} << "x" << 1 << Repeat(".", 15)
                                        << ": 0" + Repeat(":-1", 14);
    }

    void go() {
        QFETCH(QStringList, clues);
        QFETCH(QString, marks);
        QFETCH(int, goPresses);
        QFETCH(QString, line);
        QFETCH(QString, title);
        setClues(clues);
        pressLine(marks);
        const QStringList cluesBefore = clueTexts();
        for (int press = 0; press < goPresses; ++press) QTest::mouseClick(button("Go"), Qt::LeftButton);
        QCOMPARE(tagLine(), line);
        QCOMPARE(faceLine(), line);
        QCOMPARE(window_->windowTitle(), title);
        QCOMPARE(clueTexts(), cluesBefore);
    }

    void pressAfterGo() {
        setClues({"10"});
        QTest::mouseClick(button("Go"), Qt::LeftButton);
        QCOMPARE(tagLine(), ".....#####.....");
        QTest::mouseClick(block(5), Qt::LeftButton);
        QTest::mouseClick(block(6), Qt::RightButton);
        QCOMPARE(tagLine(), "......x###.....");
        QCOMPARE(faceLine(), tagLine());
    }

    void clearAfterGo() {
        setClues({"3", "x", "12"});
        pressLine("#x......#");
        QTest::mouseClick(button("Go"), Qt::LeftButton);
        const QString title = window_->windowTitle();
        QVERIFY(title != "Form1");
        QTest::mouseClick(button("Clear"), Qt::LeftButton);
        QCOMPARE(clueTexts(), QStringList(Clues, "0"));
        QCOMPARE(tagLine(), Repeat(".", Cells));
        QCOMPARE(faceLine(), Repeat(".", Cells));
        QCOMPARE(window_->windowTitle(), title);
    }

    void clearKeepsStartTitle() {
        setClues({"5"});
        pressLine("xx#");
        QTest::mouseClick(button("Clear"), Qt::LeftButton);
        QCOMPARE(window_->windowTitle(), "Form1");
        QCOMPARE(clueTexts(), QStringList(Clues, "0"));
        QCOMPARE(tagLine(), Repeat(".", Cells));
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
