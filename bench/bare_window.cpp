// The bare floor for start-up benchmarks: an empty Qt window of pbn-line's size and title, and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.resize(467, 58);
    window.show();
    return QApplication::exec();
}
