#pragma once

#include "create.h"
#include "help_texts.h"
#include "messages.h"
#include "program.h"

namespace korvanel {

// create as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kCreateProgram{.name = "create",
                                            .press_any_key = messages::kUtilityPressAnyKey,
                                            .first_screen = create_program,
                                            .help = help::kCreate};

}  // namespace korvanel
