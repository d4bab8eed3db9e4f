// brindak, quolmer and vorselt as built, in a pseudo-terminal: started from korvanel's
// menu, through their work to the result, back to their introduction and to the menu;
// a rename refused, the BAK refusal, and the ways a utility ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "binaries.h"
#include "command.h"
#include "expected_screens.h"
#include "screen_checks.h"
#include "suite_programs.h"
#include "temp_dir.h"
#include "terminal.h"
#include "test_files.h"

namespace korvanel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::file_text;
using testing::file_values;
using testing::kBackupIntroduction;
using testing::kMenuScreen;
using testing::kMergeIntroduction;
using testing::kRenameIntroduction;
using testing::kUtilityDiskError;
using testing::write_file;

// The text of row 24 while a form is shown. row() gives exactly 80 characters, so this is 80 long
// with a blank at the end; screen() drops trailing blanks, which is why the back-up test compares
// only its first 79.
constexpr std::string_view kFormHelp =
    " <Enter> Next Field      <Del> Clear Field     <End> Recycle     <F10> Continue ";

// Fields typed with Enter between them, then F10.
void fill(Terminal& t, const std::vector<std::string>& fields) {
  // Enter goes only between fields, so n fields take n - 1 Enters: the four merge fields are typed
  // with three Enters, then F10 submits the form. Each type and press first waits for the program
  // to be waiting for input, so nothing here sleeps.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) t.press(Key::Enter);
    t.type(fields[i]);
  }
  t.press(Key::F10);
}

// Checks that the screen is exactly `screen` and that the cursor waits at column 18 of `row` as a
// visible underline. Every introduction and the menu are checked against the same column; only the
// row differs (20 for rename, 22 otherwise).
void expect_waiting_at_the_prompt(Terminal& t, const char* screen, int row) {
  EXPECT_EQ(t.screen(), screen);
  EXPECT_EQ(t.cursor_row(), row);
  EXPECT_EQ(t.cursor_column(), 18);
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  EXPECT_EQ(cells_not_in(t, 7, 0, 1, 25), "");
}

// One utility's path from the menu. `fields` are typed into the form in order by fill(). `before`
// lays out the input files in the temporary directory before the program starts, and `check` runs
// after the result screen.
struct Journey {
  const char* letter;  // at korvanel's menu
  const char* introduction;
  int prompt_row;
  const char* title;  // of the form
  std::vector<std::string> fields;
  const char* result;  // row 7 of the result screen
  std::function<void(const fs::path&)> before;
  std::function<void(const fs::path&)> check;  // the files afterwards
};

// Shown by googletest when it prints a parameter, for example in a failure message; only the menu
// letter identifies the journey.
void PrintTo(const Journey& j, std::ostream* os) { *os << j.letter; }

// Built once on the first call and kept for the whole run; INSTANTIATE_TEST_SUITE_P takes its
// elements from here.
const std::vector<Journey>& journeys() {
  static const std::vector<Journey> kJourneys = {
      {"m",
       kMergeIntroduction,
       22,
       "MERGE",
       {"C:\\DATA", "ONE.DAT", "TWO.DAT", "NEW.DAT"},
       "        FILE CREATED: C:\\DATA\\NEW.DAT",
       [](const fs::path& dir) {
         // Two lines each with CRLF line ends. The check expects NEW.DAT to hold ONE's values and
         // then TWO's (1, 2.5, 3, -4), and both inputs to stay byte for byte as written.
         write_file(dir / "DATA" / "ONE.DAT", "1\r\n2.50\r\n");
         write_file(dir / "DATA" / "TWO.DAT", " 3\r\n-4\r\n");
       },
       [](const fs::path& dir) {
         EXPECT_EQ(file_values(dir / "DATA" / "NEW.DAT"), (std::vector<double>{1, 2.5, 3, -4}));
         EXPECT_EQ(file_text(dir / "DATA" / "ONE.DAT"), "1\r\n2.50\r\n");
         EXPECT_EQ(file_text(dir / "DATA" / "TWO.DAT"), " 3\r\n-4\r\n");
       }},
      {"R",
       kRenameIntroduction,
       20,
       "RENAME FILE",
       {"C:\\DATA\\", "SALES.DAT", "OLDSALES.DAT"},
       " File  C:\\DATA\\SALES.DAT  Renamed  C:\\DATA\\OLDSALES.DAT",
       [](const fs::path& dir) { write_file(dir / "DATA" / "SALES.DAT", " 1\r\n"); },
       [](const fs::path& dir) {
         EXPECT_FALSE(fs::exists(dir / "DATA" / "SALES.DAT"));
         EXPECT_EQ(file_text(dir / "DATA" / "OLDSALES.DAT"), " 1\r\n");
       }},
      {"b",
       kBackupIntroduction,
       22,
       "MAKE BACK-UP",
       {"C:\\DATA", "SALES.DAT"},
       "        FILE CREATED: C:\\DATA\\SALES.BAK",
       [](const fs::path& dir) { write_file(dir / "DATA" / "SALES.DAT", "1.50\r\n-2\r\n"); },
       [](const fs::path& dir) {
         // The back-up is not a byte copy: "1.50" comes back as " 1.5" while "-2" stays as it is.
         // The source file is left unchanged.
         EXPECT_EQ(file_text(dir / "DATA" / "SALES.BAK"), " 1.5\r\n-2\r\n");
         EXPECT_EQ(file_text(dir / "DATA" / "SALES.DAT"), "1.50\r\n-2\r\n");
       }},
  };
  return kJourneys;
}

class UtilityJourney : public ::testing::TestWithParam<Journey> {};

// The test name ends in the menu letter (m, R, b). The letters must differ and be valid in a name,
// and the mix of cases also has the menu take either case.
INSTANTIATE_TEST_SUITE_P(FromTheMenu, UtilityJourney, ::testing::ValuesIn(journeys()),
                         [](const auto& info) { return std::string(info.param.letter); });

// Menu, the utility's letter, its introduction, C, the form, F10, the result, a key, the
// introduction again, M, and the menu.
TEST_P(UtilityJourney, FromTheMenuToTheResultAndBack) {
  const Journey& j = GetParam();
  testing::TempDir dir;
  // The files are written before the terminal starts, so the utility finds them when the form is
  // submitted.
  j.before(dir.path());
  // The other Launch fields keep their defaults: 25 rows by 80 columns and TERM xterm-256color.
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type(j.letter);
  t.press(Key::Enter);
  expect_waiting_at_the_prompt(t, j.introduction, j.prompt_row);

  t.type("c");
  t.press(Key::Enter);
  EXPECT_EQ(t.row(1), padded(j.title));
  EXPECT_EQ(t.row(24), kFormHelp);
  EXPECT_EQ(cells_not_in(t, 0, 7, 24, 24), "");
  EXPECT_EQ(cells_not_in(t, 0, 7, 6, 6, 22, 47), "");
  EXPECT_EQ(t.cursor_row(), 6);
  EXPECT_EQ(t.cursor_column(), 47);
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  fill(t, j.fields);

  // Six line ends put the result on row 7, and 17 more put PRESS ANY KEY on row 24 (7 + 17 = 24).
  // screen() leaves out trailing blanks, so every row in between is empty.
  EXPECT_EQ(t.screen(), std::string("\n\n\n\n\n\n") + j.result +
                            "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                            "         PRESS ANY KEY");
  EXPECT_EQ(t.row(24), padded("         PRESS ANY KEY"));
  EXPECT_EQ(cells_not_in(t, 0, 7, 24, 24), "");
  EXPECT_EQ(cells_not_in(t, 7, 0, 1, 23), "");
  EXPECT_FALSE(t.cursor_visible());
  // The successful path rings no bell; the failing paths below expect one or two.
  EXPECT_EQ(t.bells(), 0);
  j.check(dir.path());

  // Any key leaves the result screen; Esc is used here to show that it also counts as "any key".
  t.press(Key::Esc);
  expect_waiting_at_the_prompt(t, j.introduction, j.prompt_row);
  t.type("M");
  t.press(Key::Enter);
  expect_waiting_at_the_prompt(t, kMenuScreen, 22);
  t.type("e");
  t.press(Key::Enter);
  EXPECT_EQ(t.wait_exit(), 0);
}

// A rename onto a name that is already taken must leave both files as they were, show the disk
// error box, and ring two bells.
TEST(RenameE2e, ANewNameThatExistsGivesTheDiskErrorBoxAndChangesNothing) {
  testing::TempDir dir;
  write_file(dir.path() / "DATA" / "SALES.DAT", " 1\r\n");
  write_file(dir.path() / "DATA" / "NEW.DAT", " 2\r\n");
  Terminal t({.program = built_program("quolmer"), .directory = dir.path()});
  t.type("c");
  t.press(Key::Enter);
  fill(t, {"C:\\DATA", "SALES.DAT", "NEW.DAT"});
  EXPECT_EQ(t.screen(), kUtilityDiskError);
  EXPECT_EQ(t.bells(), 2);
  EXPECT_EQ(cells_not_in(t, 15, 0, 7, 13, 25, 54), "");
  EXPECT_EQ(cells_not_in(t, 0, 7, 24, 24), "");
  EXPECT_FALSE(t.cursor_visible());
  EXPECT_EQ(file_text(dir.path() / "DATA" / "SALES.DAT"), " 1\r\n");
  EXPECT_EQ(file_text(dir.path() / "DATA" / "NEW.DAT"), " 2\r\n");
  // Any key clears the box and returns to the rename introduction, whose prompt is on row 20.
  t.type("x");
  expect_waiting_at_the_prompt(t, kRenameIntroduction, 20);
}

// Merge and back-up of files that are not there: the box with the utilities' own PRESS
// ANY KEY, and nothing made.
TEST(UtilityE2e, DiskErrorBoxOfMergeAndBackUp) {
  struct Case {
    const char* program;
    std::vector<std::string> fields;
    const char* introduction;
  };
  // The fields name files without an extension in an empty DATA directory, so there is nothing to
  // read. is_empty then shows that no output file was made.
  for (const Case& c : {Case{"brindak", {"C:\\DATA", "ONE", "TWO", "NEW"}, kMergeIntroduction},
                        Case{"vorselt", {"C:\\DATA", "SALES"}, kBackupIntroduction}}) {
    SCOPED_TRACE(c.program);
    testing::TempDir dir;
    fs::create_directory(dir.path() / "DATA");
    Terminal t({.program = built_program(c.program), .directory = dir.path()});
    t.type("c");
    t.press(Key::Enter);
    fill(t, c.fields);
    EXPECT_EQ(t.screen(), kUtilityDiskError);
    EXPECT_EQ(t.bells(), 2);
    EXPECT_TRUE(fs::is_empty(dir.path() / "DATA"));
    t.type("x");
    expect_waiting_at_the_prompt(t, c.introduction, 22);
  }
}

// The extension is given in mixed case ("Bak") and is still refused, with one bell; the form stays
// behind the message on row 24.
TEST(BackupE2e, BakExtensionIsRefusedOnRowTwentyFourThenEditingGoesOn) {
  testing::TempDir dir;
  write_file(dir.path() / "DATA" / "SALES.DAT", " 1\r\n");
  Terminal t({.program = built_program("vorselt"), .directory = dir.path()});
  t.type("C");
  t.press(Key::Enter);
  fill(t, {"C:\\DATA", "SALES.Bak"});
  const std::string form_rows =
      "MAKE BACK-UP\n"
      "------------\n"
      "\n\n\n"
      "Drive and Directory: C:\\DATA                     (ex: C:\\DATA)\n"
      "\n\n\n"
      "File Name: SALES   .Bak\n"
      "\n\n\n\n\n\n\n\n\n\n\n\n\n";
  EXPECT_EQ(
      t.screen(),
      form_rows + "   You may not back-up a file with a .BAK extension!            PRESS ANY KEY");
  EXPECT_EQ(t.row(24),
            "   You may not back-up a file with a .BAK extension!            PRESS ANY KEY   ");
  EXPECT_EQ(cells_not_in(t, 0, 7, 24, 24), "");
  EXPECT_FALSE(t.cursor_visible());
  EXPECT_EQ(t.bells(), 1);

  // The key clears the message, row 24 shows the form help again, and the cursor is back in the
  // file name field with no back-up made.
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), form_rows + std::string(kFormHelp.substr(0, 79)));
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.cursor_row(), 10);
  EXPECT_EQ(t.cursor_column(), 19);
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  EXPECT_FALSE(fs::exists(dir.path() / "DATA" / "SALES.BAK"));

  // Typing the allowed name and pressing F10 now makes SALES.BAK. The bell count stays at 1, so
  // this success adds none.
  t.type("SALES.DAT");
  t.press(Key::F10);
  EXPECT_EQ(t.row(7), padded("        FILE CREATED: C:\\DATA\\SALES.BAK"));
  EXPECT_EQ(file_text(dir.path() / "DATA" / "SALES.BAK"), " 1\r\n");
  EXPECT_EQ(t.bells(), 1);
}

// korvanel missing beside the utility: one bell, the box with the utilities' PRESS ANY
// KEY, and after a key the introduction again.
TEST(UtilityE2e, KorvanelThatCannotBeStartedGivesTheBoxThenTheIntroduction) {
  testing::TempDir dir;
  // The utility is copied alone into the temporary directory, so no korvanel sits beside it;
  // choosing the menu from its introduction then cannot start one.
  fs::copy_file(built_program("brindak"), dir.path() / "brindak");
  Terminal t({.program = dir.path() / "brindak", .directory = dir.path()});
  t.type("m");
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(),
            "\n\n\n\n\n\n\n"
            "                                Please wait\n"
            "                        ╔════════════════════════════╗\n"
            "                        ║                            ║\n"
            "                        ║   PROGRAM NOT AVAILABLE !  ║\n"
            "                        ║                            ║\n"
            "                        ║   IT CANNOT BE STARTED     ║\n"
            "                        ║                            ║\n"
            "                        ╚════════════════════════════╝\n"
            "\n\n\n\n\n\n\n\n"
            "           PRESS ANY KEY");
  EXPECT_EQ(t.bells(), 1);
  EXPECT_FALSE(t.cursor_visible());
  // After the key the utility carries on with its introduction, and no further bell is rung.
  t.press(Key::F10);
  expect_waiting_at_the_prompt(t, kMergeIntroduction, 22);
  EXPECT_EQ(t.bells(), 1);
}

TEST(UtilityE2e, CtrlCInAFormEndsTheProgramAndRestoresTheTerminal) {
  // Ctrl+C in the middle of the first field ends each utility with status 0. It leaves the
  // alternate screen, shows the cursor again, and leaves the screen empty.
  for (const char* program : {"brindak", "quolmer", "vorselt"}) {
    SCOPED_TRACE(program);
    testing::TempDir dir;
    Terminal t({.program = built_program(program), .directory = dir.path()});
    t.type("c");
    t.press(Key::Enter);
    t.type("C:\\DA");
    t.press(Key::CtrlC);
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_EQ(t.screen(), "");
  }
}

TEST(UtilityE2e, CommandLineAndInputThatIsNoTerminal) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    bool prints;     // something on standard output
    bool complains;  // something on standard error
  };
  for (const auto& suite_program : kSuitePrograms) {
    // Only the programs with a menu letter are checked here.
    if (suite_program.menu_letter == 0) continue;  // korvanel's own are in the menu's tests
    const std::string program(suite_program.name);
    // Help and version exit 0 and print to standard output; an unknown option exits 2 and
    // complains. With no arguments and /dev/null as input, the program exits 1 with a message.
    for (const Case& c : {Case{{"--help"}, 0, true, false}, Case{{"-h"}, 0, true, false},
                          Case{{"--version"}, 0, true, false}, Case{{"-V"}, 0, true, false},
                          Case{{"--bogus"}, 2, false, true}, Case{{}, 1, false, true}}) {
      SCOPED_TRACE(std::string(program) + " " +
                   (c.arguments.empty() ? "(no terminal)" : c.arguments.front()));
      // The program's input is /dev/null, so the empty-arguments case runs with no terminal; the
      // trace labels it that way.
      const CommandResult r = run_command(built_program(program), c.arguments, "/dev/null");
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(!r.out.empty(), c.prints) << r.out;
      EXPECT_EQ(!r.err.empty(), c.complains) << r.err;
    }
  }
}

// Each program's --help says what it is, how its screens are used, and which manual page
// to read: the generic names have pages of their own name. It says only what the
// program does: a wait for a file being written where it writes one, and how an earlier
// back-up or listing is narrowed where it makes one.
TEST(UtilityE2e, HelpNamesTheProgramItsKeysAndItsManualPage) {
  const struct {
    const char* program;
    const char* says;
    const char* page;
    bool writes;
    bool narrows;
  } table[] = {
      {"brindak", "is the Merge program", "man brindak", true, false},
      {"quolmer", "is the Rename program", "man quolmer", false, false},
      {"vorselt", "is the Back-up program", "man vorselt", true, true},
      {"create", "is the Create program", "man korvanel-create", true, false},
      {"display", "is the View File program", "man korvanel-display", false, false},
      {"print", "is the List program", "man korvanel-print", true, true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.program);
    const CommandResult r = run_command(built_program(row.program), {"--help"});
    EXPECT_EQ(r.status, 0);
    // Every help text must name its own program, page and keys, and the same drive variables and
    // NO_COLOR.
    for (const char* part : {row.says, "Esc 0", "Ctrl+L", "End", "F10",
                             "KORVANEL_DRIVE_A to KORVANEL_DRIVE_Z", "NO_COLOR", row.page}) {
      EXPECT_NE(flowing(r.out).find(part), std::string::npos) << part;
    }
    // Only the programs marked `writes` mention waiting for the work to finish, and only those
    // marked `narrows` mention "a 0604". The absence is checked as firmly as the presence.
    EXPECT_EQ(flowing(r.out).find("wait until the work is complete") != std::string::npos,
              row.writes);
    EXPECT_EQ(flowing(r.out).find("a 0604") != std::string::npos, row.narrows);
    std::istringstream lines(r.out);
    // Each raw output line is checked, not the flowing text, and none may be longer than 79
    // characters.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  }
}

}  // namespace
}  // namespace korvanel::e2e
