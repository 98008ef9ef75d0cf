// The pbn-line program: opens the puzzle window and runs until the user closes it.
#include <QApplication>

#include "puzzle_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    PuzzleWindow window;
    window.show();
    return QApplication::exec();
}
