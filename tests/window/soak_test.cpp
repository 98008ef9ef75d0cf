// A seeded random walk of mouse, keyboard and clipboard events over the window, checking what it shows after each one.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "window_probe.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

using namespace WindowProbe;
using LineSolver::CellMark;

namespace {

constexpr std::uint32_t Seed = 20240404;
constexpr long DefaultEvents = 100000;
constexpr long WarmUpEvents = 5000;
constexpr long MaxRssGrowthKiB = 1024;

// Characters typed and pasted: digits, signs, periods and blanks most, then letters, accents and emoji.
const QStringList Characters =
    QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "5", "9", "-", "+", ".", " ", "\t"} +
    QStringList{"a", "Z", "&", "e", "x", "é", "ß", "Ω", "中", "１", "😀", "👍", "🏽"};

// Resident memory of this process in KiB, or -1 if the kernel does not say.
long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Another tool that watches memory keeps freed blocks for itself, so resident memory then says nothing about leaks.
bool MemoryWatchedByTool() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(RUNNING_ON_VALGRIND)
    return RUNNING_ON_VALGRIND;
#else
    return false;
#endif
}

// The number of events to run: PBN_SOAK_EVENTS if set, so slow builds can run fewer.
long EventCount() {
    const char* value = std::getenv("PBN_SOAK_EVENTS");
    return value ? std::atol(value) : DefaultEvents;
}

// A cell's mark after a press of a button.
CellMark Pressed(CellMark now, Qt::MouseButton button) {
    if (button == Qt::LeftButton) return now == CellMark::Filled ? CellMark::Blank : CellMark::Filled;
    if (button == Qt::RightButton) return now == CellMark::Crossed ? CellMark::Blank : CellMark::Crossed;
    return now;
}

}  // namespace

class SoakTest : public WindowFixture {
    Q_OBJECT

    std::mt19937 random_{Seed};

    // What the window should show; the boxes' texts are left to the line edit and only bounded.
    LineSolver::LineMarks marks_{};
    QString title_ = QStringLiteral("Form1");

    int uniform(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

    // A random point of the window where a click reaches the control; Clear covers the column it shares with Go!, and
    // QTest takes the point (0, 0) for the window's centre.
    QPoint inside(const QWidget* control) {
        const QRect area = control->geometry();
        QPoint point;
        do {
            point = area.topLeft() + QPoint(uniform(area.width()), uniform(area.height()));
        } while (point.isNull() || window_->childAt(point) != control);
        return point;
    }

    QString randomText(int longest) {
        QString text;
        for (int n = uniform(longest + 1); n > 0; --n) text += Characters[uniform(int(Characters.size()))];
        return text;
    }

    static Qt::MouseButton anyButton(int which) {
        return which == 0 ? Qt::LeftButton : which == 1 ? Qt::RightButton : Qt::MiddleButton;
    }

    // Gives a random box the keyboard focus with a click, unless a box has it already and the walk keeps it.
    QLineEdit* focusABox() {
        auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (focused && uniform(2) == 0) return focused;
        QLineEdit* box = ui_.clue[uniform(LineSolver::ClueSlots)];
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, inside(box));
        return box;
    }

    // Runs one random event and updates what the window should show.
    void step() {
        QWindow* handle = window_->windowHandle();
        const int kind = uniform(100);
        if (kind < 30) {
            const int cell = uniform(LineSolver::LineLength);
            const Qt::MouseButton button = anyButton(uniform(3));
            QTest::mouseClick(handle, button, {}, inside(ui_.block[cell]));
            marks_[cell] = Pressed(marks_[cell], button);
        } else if (kind < 36) {
            const int cell = uniform(LineSolver::LineLength);
            const Qt::MouseButton button = anyButton(uniform(3));
            // The second press of a double click does not count.
            QTest::mouseDClick(handle, button, {}, inside(ui_.block[cell]));
            marks_[cell] = Pressed(marks_[cell], button);
        } else if (kind < 56) {
            QLineEdit* box = focusABox();
            TypeText(box, randomText(3));
        } else if (kind < 64) {
            QLineEdit* box = focusABox();
            QGuiApplication::clipboard()->setText(randomText(5));
            if (uniform(2) == 0) QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else if (kind < 74) {
            QTest::keyClick(focusABox(), Qt::Key_Backspace);
        } else if (kind < 78) {
            const Qt::Key keys[] = {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right};
            QTest::keyClick(focusABox(), keys[uniform(4)]);
        } else if (kind < 96) {
            const Shown shown = ReadShown(ui_);
            QStringList texts;
            for (int n = 0; n < LineSolver::ClueSlots; ++n) texts << ui_.clue[n]->text();
            const LineSolver::SolveResult expected = LineSolver::SolveLine(shown.marks, shown.clues);
            QTest::mouseClick(handle, Qt::LeftButton, {}, inside(ui_.go));
            marks_ = expected.marks;
            title_ = QString::fromStdString(expected.title);
            for (int n = 0; n < LineSolver::ClueSlots; ++n) QCOMPARE(ui_.clue[n]->text(), texts[n]);
        } else {
            QTest::mouseClick(handle, Qt::LeftButton, {}, inside(ui_.clear));
            marks_.fill(CellMark::Blank);
            for (int n = 0; n < LineSolver::ClueSlots; ++n) QCOMPARE(ui_.clue[n]->text(), "0");
        }
    }

    // Checks what the window shows against what it should show.
    void checkShown(long event) {
        for (int i = 0; i < LineSolver::LineLength; ++i) {
            const QString& tag = ui_.block[i]->tag();
            QVERIFY2(tag == "0" || tag == "1" || tag == "2",
                     qPrintable(QStringLiteral("event %1: tag %2").arg(event).arg(tag)));
            QCOMPARE(ui_.block[i]->face(), FaceOfMark(LineSolver::MarkFromTag(tag.toStdString())));
        }
        const QString differ = CellsDiffer(ui_, marks_);
        QVERIFY2(differ.isEmpty(), qPrintable(QStringLiteral("event %1: %2").arg(event).arg(differ)));
        const QString title = window_->windowTitle();
        QVERIFY(title == "Form1" || title.size() == LineSolver::TitleLength);
        QCOMPARE(title, title_);
        for (int n = 0; n < LineSolver::ClueSlots; ++n) {
            const QString text = ui_.clue[n]->text();
            QVERIFY2(text.size() <= 2 && WholeCharacters(text),
                     qPrintable(QStringLiteral("event %1: box %2 holds [%3]").arg(event).arg(n).arg(text)));
        }
    }

  private slots:
    // Runs the walk, reports its pace and resident memory, and checks that memory stays flat after the warm-up.
    void randomWalk() {
        QVERIFY(ShowActive(*window_));
        const long events = EventCount();
        QVERIFY(events > 0);
        long rssWarm = -1;
        QElapsedTimer clock;
        clock.start();
        for (long event = 0; event < events; ++event) {
            step();
            // Let the window repaint after key events too, as an idle event loop would.
            if (event % 64 == 0) QCoreApplication::processEvents();
            if (!QTest::currentTestFailed()) checkShown(event);
            if (QTest::currentTestFailed()) {
                qWarning("seed %u, failed at event %ld", Seed, event);
                return;
            }
            if (event + 1 == WarmUpEvents) rssWarm = ResidentKiB();
        }
        const double seconds = clock.elapsed() / 1000.0;
        const long rssEnd = ResidentKiB();
        qInfo(
            "seed %u: %ld events in %.1f s, %.0f events/s; VmRSS after %ld warm-up events %ld KiB, at the end %ld KiB",
            Seed, events, seconds, events / seconds, WarmUpEvents, rssWarm, rssEnd);
        if (events < 2 * WarmUpEvents || MemoryWatchedByTool()) {
            qInfo("resident memory not checked: too few events or a memory tool is running");
            return;
        }
        QVERIFY(rssWarm > 0 && rssEnd > 0);
        QVERIFY2(rssEnd - rssWarm <= MaxRssGrowthKiB,
                 qPrintable(QStringLiteral("VmRSS grew by %1 KiB").arg(rssEnd - rssWarm)));
    }
};

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
