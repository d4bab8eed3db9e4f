/*
 * Tests the main menu against a scripted in-memory console: keys are queued before main_menu runs,
 * and on_wait callbacks inspect the screen each time it waits for a key. Outcomes are read from
 * how main_menu ends: it returns after an exit, throws ProgramStarted with a program's name, or
 * throws ScriptEnded once the queued keys run out.
 */
#include "main_menu.h"

#include <gtest/gtest.h>

#include "expected_screens.h"
#include "messages.h"
#include "test_app.h"

namespace korvanel {
namespace {

using testing::ProgramStarted;
using testing::TestApp;

using testing::kMenuScreen;

TEST(MainMenu, IsDrawnExactlyWithThePromptOnRowTwentyTwo) {
  TestApp t;
  std::string first;
  // Only the first wait is kept, so the snapshot is the menu as first drawn, before any reply is
  // read.
  t.console.on_wait([&](const MemoryConsole& c) {
    if (first.empty()) first = c.screen();
  });
  // The bare Enter is an empty reply, which draws the menu again, so E is answered at the second
  // prompt.
  t.console.press(Key::Kind::Enter);
  t.console.type("E");
  t.console.press(Key::Kind::Enter);
  main_menu(t.app);
  EXPECT_EQ(first, kMenuScreen);
  // E leaves an empty screen in the normal colours.
  EXPECT_EQ(t.console.screen(), "");
  // A cell mid-screen shows the colours were reset, not just the text cleared.
  EXPECT_EQ(t.console.cell(12, 40).colours, Colours::Normal);
}

TEST(MainMenu, PromptWaitsRightAfterItsTextWithTheTypingCursor) {
  TestApp t;
  // No keys are queued, so these checks run at the first prompt, and the next read throws
  // ScriptEnded.
  t.console.on_wait([](const MemoryConsole& c) {
    EXPECT_EQ(c.cursor_row(), 22);
    EXPECT_EQ(c.cursor_column(), 18);
    EXPECT_EQ(c.cursor_shape(), CursorShape::Typing);
  });
  EXPECT_THROW(main_menu(t.app), MemoryConsole::ScriptEnded);
}

// Each reply, and the program it starts ("" when it only draws the menu again).
struct Reply {
  const char* typed;
  const char* program;
};

// Makes gtest name each failing case by its typed text.
void PrintTo(const Reply& reply, std::ostream* os) { *os << '"' << reply.typed << '"'; }

class MenuReplies : public ::testing::TestWithParam<Reply> {};

TEST_P(MenuReplies, DispatchLikeTheTable) {
  const Reply reply = GetParam();
  TestApp t;
  t.console.type(reply.typed);
  t.console.press(Key::Kind::Enter);
  std::string started;
  // A reply that starts nothing leaves started empty, matching the "" rows of the table.
  try {
    main_menu(t.app);
  } catch (const ProgramStarted& p) {
    started = p.name;
  } catch (const MemoryConsole::ScriptEnded&) {
    // the menu was drawn again and waits for the next reply
    EXPECT_EQ(t.console.screen(), kMenuScreen);
    EXPECT_EQ(t.console.beeps(), 0);
  }
  EXPECT_EQ(started, reply.program);
}

// Case is folded and surrounding blanks are ignored, but anything beyond one known letter only
// redraws the menu.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuReplies,
    ::testing::Values(Reply{"C", "CREATE"}, Reply{"c", "CREATE"}, Reply{"L", "PRINT"},
                      Reply{"l", "PRINT"}, Reply{"B", "VORSELT"}, Reply{"b", "VORSELT"},
                      Reply{"M", "BRINDAK"}, Reply{"m", "BRINDAK"}, Reply{"R", "QUOLMER"},
                      Reply{"r", "QUOLMER"}, Reply{"V", "DISPLAY"}, Reply{"v", "DISPLAY"},
                      Reply{" m ", "BRINDAK"}, Reply{"", ""}, Reply{"AA", ""}, Reply{"Add", ""},
                      Reply{"x", ""}, Reply{"1", ""}, Reply{"é", ""}, Reply{"C C", ""}));

TEST(MainMenu, ExitEndsInUpperAndLowerCase) {
  for (const char* e : {"E", "e"}) {
    TestApp t;
    t.console.type(e);
    t.console.press(Key::Kind::Enter);
    main_menu(t.app);
    // No keys left shows the exit took its Enter and main_menu returned without reading further.
    EXPECT_EQ(t.console.keys_left(), 0u);
  }
}

TEST(MainMenu, PleaseWaitHidesTheCursorBeforeTheProgramStarts) {
  TestApp t;
  t.console.type("M");
  t.console.press(Key::Kind::Enter);
  EXPECT_THROW(main_menu(t.app), ProgramStarted);
  EXPECT_EQ(t.console.screen(), "\n\n\n\n\n\n                                   Please wait");
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
}

// With the launcher unavailable, the start fails inside run_program, which shows the box, beeps
// once, takes any key and runs main_menu again.
TEST(MainMenu, ProgramThatCannotStartGivesABoxThenTheMenuAgain) {
  TestApp t;
  t.launcher.available = false;
  std::string box;
  t.console.on_wait([&](const MemoryConsole& c) {
    if (c.row_text(11).find("NOT AVAILABLE") != std::string::npos) box = c.screen();
  });
  t.console.type("V");
  t.console.press(Key::Kind::Enter);
  t.console.type("q");  // the key after the box
  t.console.type("E");
  t.console.press(Key::Kind::Enter);
  // run_program is given main_menu as the function to run.
  ProgramInfo info{"korvanel", messages::kPressAnyKeyToContinue, main_menu};
  run_program(t.app, info);
  EXPECT_EQ(t.launcher.started, std::vector<std::string>{"DISPLAY"});
  EXPECT_EQ(t.console.beeps(), 1);
  EXPECT_EQ(box,
            "\n\n\n\n\n\n                                   Please wait\n\n"
            "                        ╔════════════════════════════╗\n"
            "                        ║                            ║\n"
            "                        ║   PROGRAM NOT AVAILABLE !  ║\n"
            "                        ║                            ║\n"
            "                        ║   IT CANNOT BE STARTED     ║\n"
            "                        ║                            ║\n"
            "                        ╚════════════════════════════╝\n"
            "\n\n\n\n\n\n\n\n"
            "         PRESS ANY KEY TO CONTINUE");
}

}  // namespace
}  // namespace korvanel
