#pragma once

#include <string>
#include <vector>

// The stand-in simulator's program: writes its command line to the log
// (standard output), reads the environment switches and runs as a console
// job, a GUI window or the main window (command_line.h). Returns the
// process exit code: 0 after a stop or a close, 1 for a command line or
// model that cannot be used, 2 when the dispatcher cannot be reached, 3
// when told to exit before registering.
int run_stand_in (const std::string &program, const std::vector<std::string> &arguments);
