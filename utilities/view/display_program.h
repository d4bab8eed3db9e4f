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
        "the viewer: PgDn next page, PgUp previous page, Home first page, F9 last page,\n"
        "F10 asks for a record number and shows its page, End goes back to the\n"
        "introduction screen.\n"
        "F2 asks for a value, or a range (from, to; * for no limit), and a field (blank\n"
        "for any), and shows the next record that holds one, marked; F2 again finds the\n"
        "next. F3 shows each field's count, smallest and largest (with the first record\n"
        "holding each), sum, mean and standard deviation. F4 charts a field over the\n"
        "records, F5 (or F4 again) shows the histogram of its values; there, 1 to 5\n"
        "pick the field, F3, F4 and F5 switch, any other key goes back to the page.\n"
        "Reading a large file for these shows how far it has come; any key stops it.\n"
        "Esc then a digit stands for that function key (Esc 2 for F2).\n",
    .keys_help = kUtilityKeysHelp,
    .manual_page = "korvanel-display"};

}  // namespace korvanel
