#pragma once

#include "help_texts.h"
#include "list.h"
#include "messages.h"
#include "program.h"

namespace korvanel {

// print as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kPrintProgram{.name = "print",
                                           .press_any_key = messages::kUtilityPressAnyKey,
                                           .first_screen = list_program,
                                           .help = help::kPrint};

}  // namespace korvanel
