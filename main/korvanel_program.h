#pragma once

#include "help_texts.h"
#include "main_menu.h"
#include "messages.h"
#include "program.h"

namespace korvanel {

// korvanel as its command line and its top-level loop see it: main() and the screen
// fuzzer start it from here.
inline constexpr ProgramInfo kKorvanelProgram{.name = "korvanel",
                                              .press_any_key = messages::kPressAnyKeyToContinue,
                                              .first_screen = main_menu,
                                              .help = help::kKorvanel};

}  // namespace korvanel
