#pragma once

#include "backup.h"
#include "messages.h"
#include "program.h"
#include "utility_frame.h"

namespace korvanel {

// vorselt as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kVorseltProgram{
    .name = "vorselt",
    .summary =
        "VORSELT makes a back-up copy of a numeric data file: the same name with the\n"
        "extension BAK, in the same directory, value by value.",
    .press_any_key = messages::kListingPressAnyKey,
    .first_screen = backup_program,
    .help =
        "The form asks for the directory and the data file's name. A file whose\n"
        "extension is BAK is refused. An earlier back-up is replaced only once the new\n"
        "one is complete.\n",
    .keys_help = kUtilityKeysHelp};

}  // namespace korvanel
