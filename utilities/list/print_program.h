#pragma once

#include "list.h"
#include "messages.h"
#include "program.h"
#include "utility_frame.h"

namespace korvanel {

// print as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kPrintProgram{
    .name = "print",
    .summary =
        "PRINT writes a listing of a numeric data file, <name>.LST beside it, and sends\n"
        "it to the default printer where a print spooler (lp) is set up.",
    .press_any_key = messages::kListingPressAnyKey,
    .first_screen = list_program,
    .help =
        "The form asks for the directory, the file's name and the fields per record. A\n"
        "file whose extension is LST is refused.\n",
    .keys_help = kUtilityKeysHelp,
    .manual_page = "korvanel-print"};

}  // namespace korvanel
