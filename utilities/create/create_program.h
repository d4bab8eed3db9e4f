#pragma once

#include "create.h"
#include "messages.h"
#include "program.h"
#include "utility_frame.h"

namespace korvanel {

// create as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kCreateProgram{
    .name = "create",
    .summary =
        "CREATE makes a new numeric data file from records typed on screen, as Add To\n"
        "types them. It never replaces a file.",
    .press_any_key = messages::kListingPressAnyKey,
    .first_screen = create_program,
    .help =
        "The form asks for the directory, the new file's name and the fields per record;\n"
        "a name that is taken is refused before anything is typed. Then the field names\n"
        "and the records as in Add To: F10 next record, PgDn previous, Ins finishes.\n",
    .keys_help = kUtilityKeysHelp,
    .manual_page = "korvanel-create"};

}  // namespace korvanel
