// Between programs: a program of the suite hands the next one the screen as it stands
// and the keys it has read ahead; a start that fails keeps the screen; a program that is
// not the suite's finds the terminal as the shell left it, and is handed nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "binaries.h"
#include "expected_screens.h"
#include "screen_checks.h"
#include "temp_dir.h"
#include "terminal.h"

namespace korvanel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::kBackupIntroduction;
using testing::kMenuScreen;
using testing::kMergeIntroduction;

// The alternate screen's switches as xterm's, screen's and tmux's descriptions have them.
constexpr std::string_view kEnterAlternateScreen = "\033[?1049h";
constexpr std::string_view kLeaveAlternateScreen = "\033[?1049l";
// What the shell had shown before the program started.
constexpr const char* kShellText = "$ korvanel\r\n";

size_t count(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// The shell's screen is back with its cursor, the cursor shown.
void expect_shell_screen(Terminal& t) {
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_EQ(t.screen(), "$ korvanel");
  EXPECT_EQ(t.cursor_row(), 2);
  EXPECT_EQ(t.cursor_column(), 1);
  EXPECT_TRUE(t.cursor_visible());
}

class ScreenHandOnE2e : public ::testing::TestWithParam<const char*> {};

// Menu, merge, menu, back-up, menu, exit: the screen changes from one program's to the
// next one's without the shell's screen between them, and only the end leaves it.
TEST_P(ScreenHandOnE2e, TheScreenIsHandedOnWithoutTheShellsScreenBetween) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"),
              .directory = dir.path(),
              .term = GetParam(),
              .earlier_output = kShellText});
  struct Step {
    const char* reply;
    const char* screen;  // the next program's, waiting for a reply
  };
  for (const Step& step : {Step{"m", kMergeIntroduction}, Step{"m", kMenuScreen},
                           Step{"b", kBackupIntroduction}, Step{"m", kMenuScreen}}) {
    SCOPED_TRACE(step.reply);
    t.type(step.reply);
    t.press(Key::Enter);
    EXPECT_EQ(t.screen(), step.screen);
    EXPECT_TRUE(t.alternate_screen());
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  }
  EXPECT_EQ(count(t.output(), kEnterAlternateScreen), 1u);
  EXPECT_EQ(count(t.output(), kLeaveAlternateScreen), 0u);
  t.type("e");
  t.press(Key::Enter);
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(count(t.output(), kLeaveAlternateScreen), 1u);
  expect_shell_screen(t);
  EXPECT_EQ(cells_not_in(t, -1, -1, 1, 25), "");
}

INSTANTIATE_TEST_SUITE_P(Descriptions, ScreenHandOnE2e,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// Keys pasted at once, or typed faster than a program starts, reach the program they
// were meant for, however many programs start on the way.
TEST(ChainTypeaheadE2e, KeysTypedAheadReachTheNextProgram) {
  struct Case {
    const char* program;
    const char* keys;
    int row;  // the row of the field typed into
    const char* expected;
  };
  for (const Case& c : {
           Case{"korvanel", "m\rc\rC:\\DATA", 6, "Drive and Directory: C:\\DATA "},
           Case{"brindak", "m\ra\rC:", 5, "Drive and Directory: C:  "},
           Case{"korvanel", "b\rm\rr\rc\rC:\\UN", 6, "Drive and Directory: C:\\UN "},
       }) {
    SCOPED_TRACE(std::string(c.program) + " " + c.keys);
    testing::TempDir dir;
    Terminal t({.program = built_program(c.program), .directory = dir.path()});
    t.send(c.keys);
    const std::string expected = c.expected;
    EXPECT_EQ(t.row(c.row).substr(0, expected.size()), expected) << t.screen();
    EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  }
}

// An execv that fails (here: the program file is open for writing) comes back to the
// screen as it stood, with the box that says so; the next start works.
TEST(ChainE2e, AStartThatFailsKeepsTheScreen) {
  testing::TempDir dir;
  const fs::path korvanel = korvanel_with_programs(dir, {});
  fs::copy_file(built_program("brindak"), dir.path() / "brindak");
  const int writer = ::open((dir.path() / "brindak").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  Terminal t({.program = korvanel, .directory = dir.path(), .earlier_output = kShellText});
  t.type("m");
  t.press(Key::Enter);
  EXPECT_NE(t.row(11).find("PROGRAM NOT AVAILABLE !"), std::string::npos) << t.screen();
  EXPECT_TRUE(t.alternate_screen());
  EXPECT_EQ(count(t.output(), kLeaveAlternateScreen), 0u);
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), kMenuScreen);
  ::close(writer);
  t.type("m");
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), kMergeIntroduction);
  EXPECT_EQ(count(t.output(), kLeaveAlternateScreen), 0u);
  t.press(Key::CtrlC);
  EXPECT_EQ(t.wait_exit(), 0);
  expect_shell_screen(t);
}

// A program that is not the suite's (here a stand-in under a name of the suite) gets the
// shell's screen, no hand-over variable and no descriptor beyond those it would have had
// if started from the shell.
TEST(ChainE2e, AProgramNotOfTheSuiteIsHandedNothing) {
  testing::TempDir dir;
  std::string from_the_shell;
  {
    Terminal t({.program = fake_program(), .directory = dir.path()});
    const std::string screen = t.screen();
    from_the_shell = screen.substr(screen.find("DESCRIPTORS:"));
    t.press(Key::Enter);
    EXPECT_EQ(t.wait_exit(), 0);
  }
  Terminal t({.program = korvanel_with_programs(dir, {"brindak"}),
              .directory = dir.path(),
              .earlier_output = kShellText});
  t.type("m");
  t.press(Key::Enter);
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_EQ(t.screen(),
            "$ korvanel\n"
            "FAKE PROGRAM STARTED AS brindak\n"
            "HANDED OVER: nothing\n" +
                from_the_shell);
  t.press(Key::Enter);
  EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace korvanel::e2e
