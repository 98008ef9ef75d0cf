// The text floor for start-up benchmarks: the bare window plus a bold text box in the clue boxes' font and a button.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.resize(467, 58);

    auto* box = new QLineEdit(QStringLiteral("0"), &window);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(true);
    box->setFont(font);
    box->setGeometry(0, 0, 22, 19);

    auto* button = new QPushButton(QStringLiteral("Go!"), &window);
    button->setGeometry(144, 24, 81, 33);

    window.show();
    return QApplication::exec();
}
