#pragma once

#include <cstdio>

#include "stand_in/command_line.h"
#include "stand_in/fault_switch.h"

// The simulator's main window as the stand-in plays it: registers as
// MAIN_WINDOW and serves the version events, the start of graphical
// documents and the question whether a document is closed, until its
// connection goes. A document is started as a GUI window by the dispatcher
// when it can (rmt_event_start_gui_window); when the dispatcher refuses,
// the main window hosts the document itself, on a thread with its own
// connection. Returns the process exit code (stand_in_program.h).
int run_main_window (const stand_in_command_line_t &command_line, const stand_in_switches_t &switches,
                     std::FILE *log);
