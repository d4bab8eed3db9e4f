#pragma once

#include "help_texts.h"
#include "merge.h"
#include "messages.h"
#include "program.h"

namespace korvanel {

// brindak as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kBrindakProgram{.name = "brindak",
                                             .press_any_key = messages::kUtilityPressAnyKey,
                                             .first_screen = merge_program,
                                             .help = help::kBrindak};

}  // namespace korvanel
