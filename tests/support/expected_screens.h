/*
 * Holds whole expected screens as single strings in the shape MemoryConsole::screen() gives: rows
 * joined by newlines, each row's trailing blanks cut and trailing empty rows dropped. Leading
 * empty rows stay, so a string that starts with "\n" puts its title on row 2, while the Omit From
 * form starts on row 1. Each blank row is one more "\n", and that fixes the row of every later
 * line: the main menu's Enter Selection: lands on row 22, for example. The box strings show a box
 * printed over a form, which cuts off the form's row where the two overlap.
 */
#pragma once

// Whole screens that unit tests (in-memory console) and end-to-end tests (real terminal)
// both expect, as MemoryConsole::screen() and Terminal::screen() give them.
namespace korvanel::testing {

// The main menu waiting for a reply.
inline constexpr const char* kMenuScreen =
    "\n"
    "KORVANEL\n"
    "--------\n"
    "\n\n\n\n"
    "                   D)  Directory               V)  View File\n"
    "\n"
    "                   C)  Create                  B)  Back-Up\n"
    "\n"
    "                   L)  List                    M)  Merge\n"
    "\n"
    "                   A)  Add To                  R)  Rename\n"
    "\n"
    "                   O)  Omit From\n"
    "\n"
    "                                               E)  Exit to System\n"
    "\n\n\n"
    "Enter Selection:";

// The mismatch box over the Omit From form filled with C:\DATA, SALES.DAT and 2 fields.
inline constexpr const char* kMismatchOverForm =
    "OMIT FROM FILE\n"
    "--------------\n"
    "\n\n"
    "Drive and Directory: C:\\DATA                     (ex: C:\\DATA)\n"
    "\n\n"
    "File Name: SALES   .DAT\n"
    "                        ╔════════════════════════════╗\n"
    "                        ║                            ║\n"
    "Fields per Record: 2  (m║     FILE DATA DOES NOT     ║\n"
    "                        ║                            ║\n"
    "                        ║  MATCH FIELDS REQUIREMENT  ║\n"
    "                        ║                            ║\n"
    "                        ╚════════════════════════════╝\n"
    "\n\n\n\n\n\n\n\n"
    "         PRESS ANY KEY TO CONTINUE";

// The utilities' introduction screens waiting for a reply.
inline constexpr const char* kMergeIntroduction =
    "\n"
    "MERGE\n"
    "-----\n"
    "\n\n"
    "This feature creates a file which consists of the\n"
    "contents of two NUMERIC, KORVANEL files.\n"
    "The two files to be merged into a third file are NOT altered.\n"
    "\n\n\n\n\n"
    "                          C) Continue\n"
    "\n"
    "                          M) Return to Main Menu\n"
    "\n\n\n\n\n"
    "Enter Selection:";

// Its single line of description leaves Continue on row 11 and Return to Main Menu on row 13, with
// one blank row between them. Enter Selection: comes on row 20, not on row 22 as in the menu and
// the other introductions.
inline constexpr const char* kRenameIntroduction =
    "\n"
    "RENAME\n"
    "------\n"
    "\n\n"
    "This feature renames a file.\n"
    "\n\n\n\n"
    "                            C) Continue\n"
    "\n"
    "                            M) Return to Main Menu\n"
    "\n\n\n\n\n\n"
    "Enter Selection:";

// Two blank rows separate Continue on row 13 from Return to Main Menu on row 16, where Merge has
// one and puts Continue on row 14. Enter Selection: still ends on row 22.
inline constexpr const char* kBackupIntroduction =
    "\n"
    "BACK-UP\n"
    "-------\n"
    "\n\n"
    "This feature creates back-ups of existing\n"
    "NUMERIC, KORVANEL files.\n"
    "\n\n\n\n\n"
    "                            C) Continue\n"
    "\n\n"
    "                            M) Return to Main Menu\n"
    "\n\n\n\n\n"
    "Enter Selection:";

// A utility's disk error box, with its own PRESS ANY KEY.
inline constexpr const char* kUtilityDiskError =
    "\n\n\n\n\n\n"
    "                        ╔════════════════════════════╗\n"
    "                        ║                            ║\n"
    "                        ║                            ║\n"
    "                        ║   D I S K   E R R O R !    ║\n"
    "                        ║                            ║\n"
    "                        ║                            ║\n"
    "                        ╚════════════════════════════╝\n"
    "\n\n\n\n\n\n\n\n\n\n"
    "           PRESS ANY KEY";

// The introduction screens of List and View File, waiting for a reply.
inline constexpr const char* kListIntroduction =
    "\n"
    "LIST\n"
    "----\n"
    "\n\n"
    "This feature writes a listing of a NUMERIC, KORVANEL file\n"
    "to a file of the same name with the extension LST, and\n"
    "prints it when a printer is set up.\n"
    "\n\n\n\n"
    "                            C) Continue\n"
    "\n\n"
    "                            M) Return to Main Menu\n"
    "\n\n\n\n\n"
    "Enter Selection:";

// Its two lines of description are followed by five blank rows, where List's three lines get four.
// So both screens put Continue on row 13, Return to Main Menu on row 16 and Enter Selection: on
// row 22.
inline constexpr const char* kViewIntroduction =
    "\n"
    "VIEW\n"
    "----\n"
    "\n\n"
    "This feature shows the records of a NUMERIC, KORVANEL file,\n"
    "a page at a time. The file is NOT altered.\n"
    "\n\n\n\n\n"
    "                            C) Continue\n"
    "\n\n"
    "                            M) Return to Main Menu\n"
    "\n\n\n\n\n"
    "Enter Selection:";

}  // namespace korvanel::testing
