#pragma once

#include <string>
#include <string_view>

#include "app.h"
#include "messages.h"

namespace korvanel {

// What a program of the suite is, for its command line and its top-level loop.
struct ProgramInfo {
  std::string_view name;           // "korvanel", the name of its binary
  std::string_view press_any_key;  // help line of its disk error box
  void (*first_screen)(App&);      // returns when the program is to end
  std::string_view help = {};      // --help, made from its manual page (help_texts.h)
};

// What a command line asks for. Options as every GNU program takes them (-h, --help,
// -V, --version, "--", abbreviations, options after operands); the first of help and
// version wins, as it would end the program. No operand is taken.
struct CommandLine {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  std::string error;  // for a usage error, what is wrong, without the program's name
};
CommandLine parse_command_line(int argc, char* const* argv);

// The top-level loop: runs the first screen; a program restart or a disk error (after
// its box and a key) starts it again with the disk error handling off. Ctrl+C and
// termination pass through to the caller.
void run_program(App& app, const ProgramInfo& info);

// Starts the named program in place of this one. When it cannot be started: one beep,
// a box saying so with the program's own PRESS ANY KEY help line, a key wait, and a
// program restart.
[[noreturn]] void start_program(App& app, std::string_view name,
                                std::string_view press_any_key = messages::kPressAnyKeyToContinue);

// main() of every program: the command line, the terminal checks, the console, the
// loop, and a restored terminal on every way out.
int program_main(int argc, char** argv, const ProgramInfo& info);

}  // namespace korvanel
