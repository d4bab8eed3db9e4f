// The main menu of the real korvanel binary in a pseudo-terminal: drawing, replies,
// the ways out, starting other programs by name, and the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "binaries.h"
#include "command.h"
#include "expected_screens.h"
#include "screen_checks.h"
#include "temp_dir.h"
#include "terminal.h"
#include "test_files.h"

namespace korvanel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::kMenuScreen;

constexpr const char* kPleaseWait = "                                   Please wait";

// Checks the state every return to the menu must reach. The whole screen must match kMenuScreen.
// The cursor must sit at row 22, column 18: "Enter Selection: " is 17 characters, and columns here
// count from 1, so the next cell is 18. It must also be a visible underline on the alternate
// screen.
void expect_menu_waiting_for_a_reply(Terminal& t) {
  EXPECT_EQ(t.screen(), kMenuScreen);
  EXPECT_EQ(t.row(22), padded("Enter Selection: "));
  EXPECT_EQ(t.cursor_row(), 22);
  EXPECT_EQ(t.cursor_column(), 18);
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  EXPECT_TRUE(t.alternate_screen());
}

TEST(MainMenuE2e, IsDrawnExactlyInNormalColoursWithTheTypingCursorAtThePrompt) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  expect_menu_waiting_for_a_reply(t);
  // An empty result from cells_not_in is what this test takes as rows 1 to 25 all being drawn in
  // colours 7 on 0, as the test's name asks.
  EXPECT_EQ(cells_not_in(t, 7, 0, 1, 25), "");
  EXPECT_EQ(t.bells(), 0);

  // The reply is echoed at the prompt, and Backspace takes it back.
  t.type("x");
  // One typed character moves the cursor one cell, from column 18 to 19.
  EXPECT_EQ(t.row(22), padded("Enter Selection: x"));
  EXPECT_EQ(t.cursor_column(), 19);
  EXPECT_EQ(cells_not_in(t, 7, 0, 22, 22), "");
  // Backspace must remove the echoed character and bring the cursor back to column 18, not only
  // move it.
  t.press(Key::Backspace);
  EXPECT_EQ(t.row(22), padded("Enter Selection: "));
  EXPECT_EQ(t.cursor_column(), 18);
}

// A directory of many entries: End on its first page goes back to the menu at once.
TEST(MainMenuE2e, EndLeavesALongDirectoryListingForTheMenu) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path() / "MANY");
  // 1000 entries, all named with five digits (F10000 to F10999), are far more than one 24-row
  // screen can show, so the listing stays on its first page when End is pressed.
  for (int i = 0; i < 1000; ++i) {
    testing::write_file(dir.path() / "MANY" / ("F" + std::to_string(10000 + i)), "");
  }
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("d");
  t.press(Key::Enter);
  // C: is the directory the terminal starts korvanel in, so C:\MANY is the directory just filled.
  t.type("C:\\MANY");
  t.press(Key::F10);
  // Checking row 24 first proves the listing is showing. Otherwise End could be acting on the form
  // instead.
  EXPECT_NE(t.row(24).find("<End> = Back to Menu"), std::string::npos) << t.screen();
  t.press(Key::End);
  expect_menu_waiting_for_a_reply(t);
}

TEST(MainMenuE2e, RepliesThatSelectNothingRedrawTheMenuWithAnEmptyPrompt) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  // The replies are two letters, an empty line, a whole word, an unknown letter and a digit.
  // bells() keeps counting across replies, so it staying at 0 means none of them rang.
  for (const char* reply : {"AA", "", "Add", "x", "1"}) {
    SCOPED_TRACE(std::string("reply \"") + reply + "\"");
    t.type(reply);
    t.press(Key::Enter);
    expect_menu_waiting_for_a_reply(t);
    EXPECT_EQ(cells_not_in(t, 7, 0, 1, 25), "");
    EXPECT_EQ(t.bells(), 0);
  }
}

TEST(MainMenuE2e, ExitAndCtrlCEndTheProgramAndRestoreTheTerminal) {
  struct WayOut {
    const char* name;
    // When reply is not null, it is typed and sent with Enter before `typed`, to reach a screen
    // other than the menu.
    const char* reply;  // entered first, or nothing
    const char* typed;  // then typed, before the last key
    Key key;
  };
  const std::vector<WayOut> ways = {
      {"E", nullptr, "E", Key::Enter},
      {"e", nullptr, "e", Key::Enter},
      {"Ctrl+C", nullptr, "", Key::CtrlC},
      {"Ctrl+C with a reply typed", nullptr, "Ad", Key::CtrlC},
      // The box hides the cursor: the way out must show it again.
      {"Ctrl+C at a box", "V", "", Key::CtrlC},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    testing::TempDir dir;
    Terminal t({.program = korvanel_with_programs(dir, {}), .directory = dir.path()});
    if (way.reply != nullptr) {
      t.type(way.reply);
      t.press(Key::Enter);
    }
    t.type(way.typed);
    t.press(way.key);
    // After each way out, the program must have ended with status 0. It must also have left the
    // alternate screen and given back a visible block cursor.
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_EQ(t.cursor_shape(), CursorShape::Block);
    // An empty screen shows that the main screen was left exactly as it was found.
    EXPECT_EQ(t.screen(), "");  // nothing written after the alternate screen was left
  }
}

TEST(MainMenuE2e, RepliesStartTheirProgramWithTheTerminalInItsNormalState) {
  struct Chain {
    const char* reply;
    const char* program;
  };
  // The replies mix lower and upper case, as the exit cases do with "E" and "e".
  const std::vector<Chain> chains = {{"m", "brindak"}, {"R", "quolmer"}, {"b", "vorselt"},
                                     {"C", "create"},  {"l", "print"},   {"V", "display"}};
  testing::TempDir dir;
  std::vector<std::string> programs;
  for (const auto& chain : chains) programs.emplace_back(chain.program);
  const fs::path korvanel = korvanel_with_programs(dir, programs);

  for (const auto& chain : chains) {
    SCOPED_TRACE(chain.reply);
    Terminal t({.program = korvanel, .directory = dir.path()});
    t.type(chain.reply);
    t.press(Key::Enter);
    // Whatever the started program is, it finds the terminal as korvanel found it.
    EXPECT_NE(t.screen().find(std::string("FAKE PROGRAM STARTED AS ") + chain.program),
              std::string::npos)
        << t.screen();
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_EQ(t.cursor_shape(), CursorShape::Block);
    EXPECT_EQ(t.bells(), 0);
    t.press(Key::Enter);  // the byte the stand-in waits for
    EXPECT_EQ(t.wait_exit(), 0);
  }
}

TEST(MainMenuE2e, ProgramThatFailsToStartGivesTheBoxAndAWorkingMenu) {
  testing::TempDir dir;
  const fs::path korvanel = korvanel_with_programs(dir, {});
  { std::ofstream(dir.path() / "display") << "not a program\n"; }
  fs::permissions(dir.path() / "display", fs::perms::owner_all);
  Terminal t({.program = korvanel, .directory = dir.path()});
  t.type("v");
  t.press(Key::Enter);
  EXPECT_TRUE(t.alternate_screen());
  EXPECT_NE(t.row(11).find("PROGRAM NOT AVAILABLE !"), std::string::npos) << t.screen();
  // "Please wait" stays on row 7 behind the box.
  EXPECT_EQ(t.row(7), padded("                                   Please wait"));
  EXPECT_EQ(t.bells(), 1);
  EXPECT_FALSE(t.cursor_visible());
  t.press(Key::Enter);
  expect_menu_waiting_for_a_reply(t);
  // The keypad keys still arrive decoded: End leaves a form.
  t.type("a");
  t.press(Key::Enter);
  EXPECT_EQ(t.row(1).substr(0, 11), "ADD TO FILE");
  t.press(Key::End);
  expect_menu_waiting_for_a_reply(t);
}

TEST(MainMenuE2e, MissingProgramGivesABoxWithOneBellThenTheMenu) {
  constexpr const char* kNotAvailable =
      "\n\n\n\n\n\n                                   Please wait\n\n"
      "                        ╔════════════════════════════╗\n"
      "                        ║                            ║\n"
      "                        ║   PROGRAM NOT AVAILABLE !  ║\n"
      "                        ║                            ║\n"
      "                        ║   IT CANNOT BE STARTED     ║\n"
      "                        ║                            ║\n"
      "                        ╚════════════════════════════╝\n"
      "\n\n\n\n\n\n\n\n"
      "         PRESS ANY KEY TO CONTINUE";
  testing::TempDir dir;
  Terminal t({.program = korvanel_with_programs(dir, {}), .directory = dir.path()});
  struct Case {
    const char* reply;
    Key key;  // the key that ends the box
  };
  // bells() counts for the whole session, so the expected count grows by one with each case.
  int bells = 0;
  // Each box is ended with a different key (Esc, F10, Enter), to show that any key closes it.
  for (const Case& c : {Case{"V", Key::Esc}, Case{"b", Key::F10}, Case{"m", Key::Enter}}) {
    SCOPED_TRACE(c.reply);
    t.type(c.reply);
    t.press(Key::Enter);
    EXPECT_EQ(t.screen(), kNotAvailable);
    EXPECT_EQ(t.bells(), ++bells);
    EXPECT_EQ(t.row(24), padded("         PRESS ANY KEY TO CONTINUE"));
    // The prompt on row 24 is drawn in 0 on 7.
    EXPECT_EQ(cells_not_in(t, 0, 7, 24, 24), "");
    // The box starts after 24 spaces, at column 25. It spans ╔, 28 ═ and ╗, which is 30 cells, so
    // columns 25 to 54 on rows 9 to 15 are 15 on 0. Column 24 and the columns before it keep the
    // normal colours.
    EXPECT_EQ(cells_not_in(t, 15, 0, 9, 15, 25, 54), "");
    EXPECT_EQ(cells_not_in(t, 7, 0, 9, 15, 1, 24), "");
    EXPECT_FALSE(t.cursor_visible());
    t.press(c.key);
    expect_menu_waiting_for_a_reply(t);
    // Closing the box must not ring again.
    EXPECT_EQ(t.bells(), bells);
  }
}

TEST(KorvanelStart, TerminalMustBeAtLeast80x24) {
  struct Size {
    int columns;
    int rows;
    bool usable;
  };
  for (const Size& size :
       {Size{79, 25, false}, Size{80, 23, false}, Size{80, 24, true}, Size{100, 30, true}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    testing::TempDir dir;
    Terminal t({.program = built_program("korvanel"),
                .directory = dir.path(),
                .rows = size.rows,
                .columns = size.columns});
    if (size.usable) {
      EXPECT_EQ(t.screen(), kMenuScreen);
      EXPECT_EQ(t.cursor_row(), 22);
      EXPECT_EQ(t.cursor_column(), 18);
      t.press(Key::CtrlC);
      EXPECT_EQ(t.wait_exit(), 0);
    } else {
      EXPECT_EQ(t.wait_exit(), 1);
      EXPECT_FALSE(t.alternate_screen());
      // One line of explanation, and the screen otherwise untouched.
      EXPECT_NE(t.row(1).find_first_not_of(' '), std::string::npos);
      // No newline in screen() means nothing was written below row 1.
      EXPECT_EQ(t.screen().find('\n'), std::string::npos) << t.screen();
    }
  }
}

TEST(KorvanelStart, RefusesInputThatIsNotATerminal) {
  // Standard input is /dev/null, so there is no terminal to read from.
  const CommandResult r = run_command(built_program("korvanel"), {}, "/dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.err.empty());
  // The only newline must be the last character, so the error is a single line.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST(KorvanelStart, CommandLineArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    // Only whether standard output is empty is compared, not its text.
    bool prints;      // something on standard output
    std::string err;  // all of standard error
  };
  const std::string try_help = "Try 'korvanel --help' for more information.\n";
  for (const Case& c :
       {Case{{"--help"}, 0, true, ""}, Case{{"-h"}, 0, true, ""}, Case{{"--version"}, 0, true, ""},
        Case{{"-V"}, 0, true, ""}, Case{{"--help", "--version"}, 0, true, ""},
        Case{{"--bogus"}, 2, false, "korvanel: unrecognized option '--bogus'\n" + try_help},
        Case{{"x"}, 2, false, "korvanel: extra operand 'x'\n" + try_help},
        Case{{"--", "-h"}, 2, false, "korvanel: extra operand '-h'\n" + try_help}}) {
    SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " ..." : ""));
    const CommandResult r = run_command(built_program("korvanel"), c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(!r.out.empty(), c.prints) << r.out;
    EXPECT_EQ(r.err, c.err);
  }
  // --help and --version given together: the first one answers.
  EXPECT_EQ(run_command(built_program("korvanel"), {"--version", "--help"}).out,
            run_command(built_program("korvanel"), {"-V"}).out);
  // "--" ends the options: what follows is the program run as usual, here refused for
  // want of a terminal.
  const CommandResult run = run_command(built_program("korvanel"), {"--"});
  EXPECT_EQ(run.status, 1);
  // The refusal must be identical to that of a run with no arguments at all.
  EXPECT_EQ(run.err, run_command(built_program("korvanel"), {}).err);
}

TEST(KorvanelStart, HelpSaysWhatItIsHowToUseItWhatItReadsAndWhereToReadMore) {
  const CommandResult r = run_command(built_program("korvanel"), {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* part : {"Usage: korvanel [-h | --help | -V | --version]",
                           "korvanel is the main menu",
                           "Add To",
                           "Omit From",
                           "Directory",
                           "Exit",
                           "Enter",
                           "Del",
                           "End",
                           "F10",
                           "Esc 0",
                           "Ctrl+L",
                           "Ctrl+C",
                           "shell's screen comes back",
                           "C:\\DATA",
                           "leading \\",
                           "KORVANEL_DRIVE_A to KORVANEL_DRIVE_Z",
                           "HOME",
                           "TERM",
                           "LC_ALL, LC_CTYPE, LANG",
                           "LINES, COLUMNS, ESCDELAY",
                           "NO_COLOR",
                           "80 columns and 24 rows",
                           "man korvanel"}) {
    EXPECT_NE(flowing(r.out).find(part), std::string::npos) << part;
  }
  std::istringstream lines(r.out);
  // No line of the help may be longer than 79 characters.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST(KorvanelStart, AStandardOutputThatCannotBeWrittenIsAnError) {
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    // Standard output is /dev/full, where every write fails. The failure must give status 1 and a
    // message, not a silent success.
    const CommandResult r =
        run_command(built_program("korvanel"), {argument}, "/dev/null", "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("korvanel: cannot write to standard output"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace korvanel::e2e
