#pragma once

#include "help_texts.h"
#include "messages.h"
#include "program.h"
#include "view_file.h"

namespace korvanel {

// display as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kDisplayProgram{.name = "display",
                                             .press_any_key = messages::kUtilityPressAnyKey,
                                             .first_screen = view_program,
                                             .help = help::kDisplay};

}  // namespace korvanel
