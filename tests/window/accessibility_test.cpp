// Tests of what assistive technology sees: the window as a frame with its title, each cell's mark in its name, the
// cells' two actions and what the window announces. Qt sends change events only while accessibility is on, and the
// offscreen plugin has none, so the announcement test switches it on by hand and records the events itself; the
// end-to-end tests count the name changes on a live bus.
#include "accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "window_probe.h"

using namespace WindowProbe;

namespace {

QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The cells' accessible names joined into one line, each reduced to the first letter of its mark.
QString NamedLine(const Controls& window) {
    QString line;
    for (BlockCell* cell : window.block) {
        const QString name = Accessible(cell)->text(QAccessible::Name);
        line += name.endsWith(" painted") ? '#' : name.endsWith(" crossed") ? 'x' : name.endsWith(" blank") ? '.' : '?';
    }
    return line;
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
// The messages announced while the announcement test records them.
QStringList Announced;

void RecordAnnouncement(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Announcement)
        Announced << static_cast<QAccessibleAnnouncementEvent*>(event)->message();
}
#endif

}  // namespace

class AccessibilityTest : public WindowFixture {
    Q_OBJECT

  private slots:
    void windowIsAFrameNamedByItsTitle() {
        QAccessibleInterface* window = Accessible(window_.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), "Form1");
        QCOMPARE(window->childCount(), LineSolver::ClueSlots + LineSolver::LineLength + 2);
        SetClues(ui_, {"10"});
        Press(ui_, "Go!");
        QCOMPARE(window->text(QAccessible::Name), window_->windowTitle());
        QCOMPARE(window->text(QAccessible::Name),
                 QString(":-1").repeated(5) + QString(": 2").repeated(5) + QString(":-1").repeated(5));
    }

    void cellsNameTheirNumberAndMark() {
        for (int i = 0; i < LineSolver::LineLength; ++i) {
            QAccessibleInterface* cell = Accessible(ui_.block[i]);
            QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Cell %1 blank").arg(i + 1));
            QCOMPARE(cell->role(), QAccessible::Graphic);
            QVERIFY(!cell->state().focusable);
            QCOMPARE(cell->actionInterface()->actionNames(), QStringList({TogglePaintAction, ToggleCrossAction}));
            for (const QString& action : {TogglePaintAction, ToggleCrossAction})
                QVERIFY(!cell->actionInterface()->localizedActionDescription(action).isEmpty());
        }
        Press(ui_, "#x");
        QCOMPARE(Accessible(ui_.block[0])->text(QAccessible::Name), "Cell 1 painted");
        QCOMPARE(Accessible(ui_.block[1])->text(QAccessible::Name), "Cell 2 crossed");
        QCOMPARE(Accessible(ui_.block[2])->text(QAccessible::Name), "Cell 3 blank");
        SetClues(ui_, {"10"});
        Press(ui_, "Go!");
        QCOMPARE(NamedLine(ui_), "#x...#######...");
        Press(ui_, "Clear");
        QCOMPARE(NamedLine(ui_), "...............");
    }

    // The actions press the cell the way the left and right buttons do, through the same signal.
    void actionsPressLikeTheButtons() {
        QSignalSpy presses(ui_.block[3], &BlockCell::pressed);
        Press(ui_, "...p ...c");
        QCOMPARE(presses.count(), 2);
        QCOMPARE(presses[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
        QCOMPARE(presses[1][0].value<Qt::MouseButton>(), Qt::RightButton);
    }

    void actions_data() {
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QString>("line");
        // clang-format off
        QTest::newRow("paint and cross") << "pc" << "#x.............";
        QTest::newRow("paint twice blanks") << "p p" << "...............";
        QTest::newRow("cross twice blanks") << "c c" << "...............";
        QTest::newRow("paint a crossed cell") << "c p" << "#..............";
        QTest::newRow("cross a painted cell") << "p c" << "x..............";
        QTest::newRow("a line of marks") << "..p.c...p.c...p" << "..#.x...#.x...#";
        // clang-format on
    }

    void actions() {
        QFETCH(QString, actions);
        QFETCH(QString, line);
        Press(ui_, actions);
        QCOMPARE(TagLine(ui_), line);
        QCOMPARE(FaceLine(ui_), line);
        QCOMPARE(NamedLine(ui_), line);
        QCOMPARE(window_->windowTitle(), "Form1");
    }

    void announcements_data() {
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QStringList>("announced");
        const QString blankTitle = QString(":-1").repeated(LineSolver::LineLength);
        // clang-format off
        QTest::newRow("left press") << "..............#" << QStringList{"Cell 15 painted"};
        QTest::newRow("right press, twice") << ".x - .x" << QStringList{"Cell 2 crossed", "Cell 2 blank"};
        QTest::newRow("right on painted") << "......# - ......x" << QStringList{"Cell 7 painted", "Cell 7 crossed"};
        QTest::newRow("middle press") << "...m" << QStringList{};
        QTest::newRow("paint action") << "..p" << QStringList{"Cell 3 painted"};
        QTest::newRow("Go! with a new title") << "Go!" << QStringList{};
        QTest::newRow("Go! twice") << "Go! - Go!" << QStringList{blankTitle};
        QTest::newRow("Go! three times") << "Go! - Go! - Go!" << QStringList{blankTitle, blankTitle};
        QTest::newRow("Clear") << "Clear" << QStringList{ClearedAnnouncement};
        // clang-format on
    }

    // A screen reader speaks a name change only for the focused object or a changed window title, so a cell's new
    // mark, a Go! that leaves the title as it was and Clear are announced, and nothing else is.
    void announcements() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QFETCH(QString, presses);
        QFETCH(QStringList, announced);
        Announced.clear();
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&RecordAnnouncement);
        QAccessible::setActive(true);
        Press(ui_, presses);
        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(previous);
        QCOMPARE(Announced, announced);
#else
        QSKIP("Qt before 6.8 has no announcements");
#endif
    }

    // Clear leaves a box alone only when it shows an untouched "0", so assistive technology hears of no change; it
    // sets any other box that reads "0" to a fresh "0": no undo or redo history, nothing selected, caret after the 0.
    void clearResetsEveryBoxThatIsNotAFreshZero_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("typed back to 0") << "type 0";
        QTest::newRow("caret before the 0") << "home";
        QTest::newRow("an edit undone") << "undo";
    }

    void clearResetsEveryBoxThatIsNotAFreshZero() {
        QFETCH(QString, edit);
        QLineEdit* box = ui_.clue[2];
        box->setFocus();
        if (edit == "type 0") {
            EmptyBox(box);
            TypeText(box, "0");
        } else if (edit == "home") {
            QTest::keyClick(box, Qt::Key_Home);
        } else if (edit == "undo") {
            box->selectAll();
            TypeText(box, "5");
            box->undo();
            QTest::keyClick(box, Qt::Key_End);
            QVERIFY(box->isRedoAvailable());
        }
        QCOMPARE(box->text(), "0");
        Press(ui_, "Clear");
        QCOMPARE(box->text(), "0");
        QVERIFY(!box->isUndoAvailable());
        QVERIFY(!box->isRedoAvailable());
        QVERIFY(!box->hasSelectedText());
        QCOMPARE(box->cursorPosition(), 1);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
