#pragma once

#include "merge.h"
#include "messages.h"
#include "program.h"
#include "utility_frame.h"

namespace korvanel {

// brindak as its command line and its top-level loop see it: main() and the screen fuzzer
// start it from here.
inline constexpr ProgramInfo kBrindakProgram{
    .name = "brindak",
    .summary =
        "BRINDAK merges two numeric data files into a third: the New File gets every\n"
        "value of File One, then every value of File Two.",
    .press_any_key = messages::kListingPressAnyKey,
    .first_screen = merge_program,
    .help =
        "The form asks for the directory and the three file names. The New File is\n"
        "written beside its name and put in place only when complete; it may name File\n"
        "One or File Two.\n",
    .keys_help = kUtilityKeysHelp};

}  // namespace korvanel
