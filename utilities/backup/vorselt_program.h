#pragma once

#include "backup.h"
#include "help_texts.h"
#include "messages.h"
#include "program.h"

namespace korvanel {

// vorselt as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kVorseltProgram{.name = "vorselt",
                                             .press_any_key = messages::kUtilityPressAnyKey,
                                             .first_screen = backup_program,
                                             .help = help::kVorselt};

}  // namespace korvanel
