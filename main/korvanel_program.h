#pragma once

#include "main_menu.h"
#include "messages.h"
#include "program.h"

namespace korvanel {

// korvanel as its command line and its top-level loop see it: main() and the screen
// fuzzer start it from here.
inline constexpr ProgramInfo kKorvanelProgram{
    "korvanel", "KORVANEL: keep numeric data files (Add To, Omit From, Directory, and more).",
    messages::kPressAnyKeyToContinue, main_menu};

}  // namespace korvanel
