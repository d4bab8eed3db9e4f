#pragma once

#include "messages.h"
#include "program.h"
#include "utility_frame.h"
#include "view_file.h"

namespace korvanel {

// display as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kDisplayProgram{
    .name = "display",
    .summary =
        "DISPLAY shows the records of a numeric data file, a page at a time. The file is\n"
        "only read.",
    .press_any_key = messages::kListingPressAnyKey,
    .first_screen = view_program,
    .help =
        "The form asks for the directory, the file's name and the fields per record. In\n"
        "the viewer: PgDn next page, PgUp previous page, Home first page, F10 asks for a\n"
        "record number and shows its page, End goes back to the introduction screen.\n",
    .keys_help = kUtilityKeysHelp,
    .manual_page = "korvanel-display"};

}  // namespace korvanel
