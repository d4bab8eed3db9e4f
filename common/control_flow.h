#pragma once

// The ways a screen is abandoned at any depth. Each program's top-level loop catches
// them; open files are closed by their owners while the exception passes.

namespace korvanel {

// End key ("Recycle"), the key after a completion screen: start the program afresh.
struct ProgramRestart {};

// A file operation failed: the work is abandoned for the disk error box.
struct DiskError {};

// Ctrl+C was pressed: clear the screen and end the program.
struct CtrlCPressed {};

// A signal that would end the program arrived (SIGTERM, SIGHUP, SIGINT, SIGQUIT and the
// rest that signals.h lists): restore the terminal and end with that signal.
struct Terminated {
  int signal_number;
};

}  // namespace korvanel
