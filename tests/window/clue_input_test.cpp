// Types every text a clue box can hold into the window, presses Go! and checks the cells and title against the solver.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

#include "window_probe.h"

using namespace WindowProbe;

namespace {

enum class Entry { Keys, InputMethod, Paste };

// Delivers text the way an input method or an emoji picker commits it: all at once.
void CommitText(QLineEdit* box, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(box, &event);
}

// Enters text into a box at its caret: typed key by key, committed by an input method, or pasted with Ctrl+V.
void Enter(QLineEdit* box, Entry entry, const QString& text) {
    switch (entry) {
        case Entry::Keys:
            TypeText(box, text);
            break;
        case Entry::InputMethod:
            CommitText(box, text);
            break;
        case Entry::Paste:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
    }
}

}  // namespace

class ClueInputTest : public WindowFixture {
    Q_OBJECT

    // Presses Go! and returns an empty text if the cells and title are what the solver makes of the line shown before.
    QString goMatchesSolver() {
        const Shown shown = ReadShown(ui_);
        const LineSolver::SolveResult expected = LineSolver::SolveLine(shown.marks, shown.clues);
        Press(ui_, "Go!");
        const QString title = window_->windowTitle();
        if (title.size() != LineSolver::TitleLength) return QStringLiteral("title %1 is not 45 long").arg(title);
        if (title != QString::fromStdString(expected.title))
            return QStringLiteral("title %1, solver %2").arg(title, QString::fromStdString(expected.title));
        return CellsDiffer(ui_, expected.marks);
    }

  private slots:
    // The empty text, every printable ASCII character and every pair of them, typed key by key into a box that moves
    // along the row; a cell press before each keeps the line changing, and the other boxes keep what they were given.
    void everyAsciiText() {
        QStringList texts{QString()};
        for (char first = ' '; first <= '~'; ++first) texts << QString(QChar(first));
        for (char first = ' '; first <= '~'; ++first)
            for (char second = ' '; second <= '~'; ++second) texts << QString(QChar(first)) + QChar(second);
        QCOMPARE(texts.size(), 1 + 95 + 95 * 95);

        for (qsizetype n = 0; n < texts.size(); ++n) {
            const QString& text = texts[n];
            QLineEdit* box = ui_.clue[n % LineSolver::ClueSlots];
            if (n % 3 != 2) Press(ui_, QString(n % LineSolver::LineLength, '.') + (n % 3 == 0 ? '#' : 'x'));
            EmptyBox(box);
            TypeText(box, text);
            QVERIFY2(box->text() == text,
                     qPrintable(QStringLiteral("typed [%1], box shows [%2]").arg(text, box->text())));
            const QString mismatch = goMatchesSolver();
            QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("after [%1]: %2").arg(text, mismatch)));
        }
    }

    void enteredText_data() {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("shown");
        // The length limit counts UTF-16 units: a character outside the Basic Multilingual Plane, such as an emoji,
        // takes both of them, and one that finds a single unit left is not taken at all.
        // A key whose text is a control character types nothing, so where typed differs it is what a box shows typed.
        const struct {
            const char* name;
            const char* entered;
            const char* shown;
            const char* typed = nullptr;
        } samples[] = {
            {"one digit", "9", "9"},
            {"third digit not taken", "123", "12"},
            {"long text cut to 2", "123456789012345678901234567890", "12"},
            {"letters", "ab", "ab"},
            {"sign and digit", "-3x", "-3"},
            {"blank and digit", " 5", " 5"},
            {"blank first", " 7 8", " 7"},
            {"accented letter", "é", "é"},
            {"two accented letters", "éü", "éü"},
            {"letter then digit", "ñ5", "ñ5"},
            {"digit then letter", "5ß", "5ß"},
            {"Greek and digit", "Ω9", "Ω9"},
            {"third character not taken", "€12", "€1"},
            {"Chinese", "中文", "中文"},
            {"Arabic-Indic digits", "١٢", "١٢"},
            {"fullwidth digits", "１２", "１２"},
            {"no-break space before digit", "\u00a05", "\u00a05"},
            {"zero-width space before digit", "\u200b7", "\u200b7"},
            {"replacement character", "\ufffd3", "\ufffd3"},
            // Only spaces, tabs and line feeds are blanks: the box's text begins with no number, though Qt shows these
            // characters as spaces.
            {"carriage return before digit", "\r9", "\r9", "9"},
            {"line separator before digit", "\u20289", "\u20289"},
            {"paragraph separator before digit", "\u20299", "\u20299"},
            {"emoji fills the box", "😀", "😀"},
            {"second emoji not taken", "😀😀", "😀"},
            {"digit after emoji not taken", "😀1", "😀"},
            {"emoji after digit not taken", "1😀", "1"},
            {"emoji after minus not taken", "-😀", "-"},
            {"skin tone modifier not taken", "👍🏽", "👍"},
            {"flag keeps its first letter", "🇩🇪", "🇩"},
            {"combining accent fills the box", "e\u0301x", "e\u0301"},
            {"mathematical digit", "𝟙", "𝟙"},
            {"digit then mathematical digit", "7𝟙", "7"},
        };
        const struct {
            const char* name;
            Entry entry;
        } entries[] = {{"keys", Entry::Keys}, {"input method", Entry::InputMethod}, {"paste", Entry::Paste}};
        int row = 0;
        for (const auto& entry : entries)
            for (const auto& sample : samples)
                QTest::addRow("%s, %s", sample.name, entry.name)
                    << entry.entry << row++ % LineSolver::ClueSlots << QString::fromUtf8(sample.entered)
                    << QString::fromUtf8(entry.entry == Entry::Keys && sample.typed ? sample.typed : sample.shown);
    }

    // Each sample typed, committed or pasted into an emptied box: the box shows whole characters up to its limit, the
    // caret ends after them, and Go! reads what the box shows.
    void enteredText() {
        QFETCH(Entry, entry);
        QFETCH(int, box);
        QFETCH(QString, entered);
        QFETCH(QString, shown);
        QVERIFY(ShowActive(*window_));
        ui_.clue[(box + 1) % LineSolver::ClueSlots]->setText("3");
        Press(ui_, "....#");
        QLineEdit* edit = ui_.clue[box];
        edit->setFocus();
        EmptyBox(edit);
        Enter(edit, entry, entered);
        QCOMPARE(edit->text(), shown);
        QVERIFY(WholeCharacters(edit->text()));
        QCOMPARE(edit->cursorPosition(), shown.size());
        const QString mismatch = goMatchesSolver();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(edit->text(), shown);
    }

    // Typed or pasted after the "0" a box starts with, only the first character fits.
    void enteredAfterTheZero() {
        TypeText(ui_.clue[3], "12");
        QCOMPARE(ui_.clue[3]->text(), "01");
        QGuiApplication::clipboard()->setText("99");
        QTest::keyClick(ui_.clue[5], Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(ui_.clue[5]->text(), "09");
    }

    // An emoji entered before the "0" finds one unit of room and is not taken; the caret stays where it was.
    void emojiBeforeTheZeroLeavesTheCaret() {
        QVERIFY(ShowActive(*window_));
        QLineEdit* box = ui_.clue[4];
        for (const Entry entry : {Entry::Keys, Entry::InputMethod, Entry::Paste}) {
            box->setText("0");
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Home);
            Enter(box, entry, QString::fromUtf8("😀"));
            QCOMPARE(box->text(), "0");
            QCOMPARE(box->cursorPosition(), 0);
        }
    }

    // Backspace removes both units of an emoji, leaving room for two characters again.
    void backspaceTakesAWholeEmoji() {
        QLineEdit* box = ui_.clue[6];
        EmptyBox(box);
        CommitText(box, QString::fromUtf8("😀"));
        QCOMPARE(box->text().size(), 2);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QString());
        QTest::keyClicks(box, "12");
        QCOMPARE(box->text(), "12");
    }
};

QTEST_MAIN(ClueInputTest)
#include "clue_input_test.moc"
