// Watches the application's start: Qt's messages pass as Qt prints them, and a start that fails ends in one line.
#pragma once

class QWidget;

// Until the window is on the screen, ends a start that Qt cannot complete, or whose display connection breaks, with one
// line saying why, last, and exit status 1, in place of Qt's abort or Qt's own exit. Takes main's arguments, where Qt
// finds the X display to open.
void WatchStartup(int argc, char* argv[]);

// Ends the watch once the shown window is first exposed, as until the display has put it on the screen the start can
// still fail; from then on Qt's messages and failures are Qt's own again.
void StartupDoneOnceShown(QWidget& window);
