// Watches the application's start: Qt's messages pass as Qt prints them, and a start that fails ends in one line.
#pragma once

// Until StartupDone, ends a start that Qt cannot complete, or whose Wayland compositor hangs up, with one line saying
// why and exit status 1, in place of Qt's abort or Qt's own exit.
void WatchStartup();

// The window is shown: Qt's messages and failures are Qt's own again.
void StartupDone();
