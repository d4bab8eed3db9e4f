#pragma once

#include "messages.h"
#include "program.h"
#include "rename.h"
#include "utility_frame.h"

namespace korvanel {

// quolmer as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kQuolmerProgram{
    .name = "quolmer",
    .summary =
        "QUOLMER gives a file a new name in its directory. It never replaces a file:\n"
        "a new name that is taken is refused.",
    .press_any_key = messages::kListingPressAnyKey,
    .first_screen = rename_program,
    .help = "The form asks for the directory, the file's name and its new name.\n",
    .keys_help = kUtilityKeysHelp};

}  // namespace korvanel
