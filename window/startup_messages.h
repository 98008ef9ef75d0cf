// Holds what Qt says while the application starts, so that a start that fails says why.
#pragma once

// Holds Qt's messages until ReleaseStartupMessages; if Qt cannot start meanwhile, prints why and exits with status 1.
void HoldStartupMessages(int argc, char* argv[]);

// Prints the held messages that matter once the application has started, and lets Qt's messages through again.
void ReleaseStartupMessages();
