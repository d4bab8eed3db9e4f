#pragma once

#include "help_texts.h"
#include "messages.h"
#include "program.h"
#include "rename.h"

namespace korvanel {

// quolmer as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kQuolmerProgram{.name = "quolmer",
                                             .press_any_key = messages::kUtilityPressAnyKey,
                                             .first_screen = rename_program,
                                             .help = help::kQuolmer};

}  // namespace korvanel
