#pragma once

#include "main_menu.h"
#include "messages.h"
#include "program.h"

namespace korvanel {

namespace korvanel_texts {
inline constexpr std::string_view kSummary =
    "KORVANEL keeps numeric data files: plain text, one number per line, read as\n"
    "records of 1 to 5 fields. It is the suite's main menu and starts the others.";

inline constexpr std::string_view kHelp =
    "The menu: type a letter and Enter.\n"
    "  A        Add To: append records to a data file\n"
    "  O        Omit From: delete a range of records from a data file\n"
    "  D        Directory: list a drive and directory\n"
    "  M, R, B  Merge, Rename, Back-Up (the programs brindak, quolmer, vorselt)\n"
    "  L, V, C  List, View File, Create (the programs print, display, create)\n"
    "  E        Exit\n"
    "In the forms: Enter moves to the next field, Del clears a field, End gives up\n"
    "and goes back to the menu, F10 goes on; where there is no F10, Esc 0 stands in\n"
    "for it (Esc, then 0 within a second; or Alt+0). Ctrl+L draws the screen again;\n"
    "Ctrl+C ends at once.\n";

}  // namespace korvanel_texts

// korvanel as its command line and its top-level loop see it: main() and the screen
// fuzzer start it from here.
inline constexpr ProgramInfo kKorvanelProgram{.name = "korvanel",
                                              .summary = korvanel_texts::kSummary,
                                              .press_any_key = messages::kPressAnyKeyToContinue,
                                              .first_screen = main_menu,
                                              .help = korvanel_texts::kHelp};

}  // namespace korvanel
