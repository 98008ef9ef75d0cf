// Watches the application's start: Qt's messages pass as Qt prints them, and a start that fails ends in one line.
#pragma once

// Until StartupDone, ends a start that Qt cannot complete with one line saying why and exit status 1, in place of
// Qt's abort; where Qt ends the program itself, the line comes last and the status is Qt's.
void WatchStartup();

// The application has started: Qt's messages and failures are Qt's own again.
void StartupDone();
