/*
 * Checks the screen helpers against the MemoryConsole of a TestApp. It covers the fixed widths of
 * help and box texts, which cells a message box overwrites and in what colours, the disk error
 * box, the help line and its temporary messages, Ctrl+C in every key read, line editing in
 * read_line, and the restart loop of run_program. Keys are queued on the console before the call
 * that reads them. on_wait hooks capture what the screen shows at the moment a key is awaited.
 */
#include "screen.h"

#include <gtest/gtest.h>

#include "expected_screens.h"
#include "messages.h"
#include "test_app.h"

namespace korvanel {
namespace {

using testing::TestApp;

TEST(Messages, HelpLinesFillTheWholeRow) {
  for (auto text :
       {messages::kFormHelp, messages::kNamesHelp, messages::kDataEntryHelp,
        messages::kDirectoryHelp, messages::kReadyToWriteHelp, messages::kBlankHelp,
        messages::kCheckingFileHelp, messages::kPressAnyKeyToContinue,
        messages::kUtilityPressAnyKey, messages::kResultPressAnyKey, messages::kFieldNotNamed}) {
    // Every help line must be exactly 80 characters, the full width of row 24; the quotes in the
    // failure message make stray or missing spaces visible.
    EXPECT_EQ(text.size(), 80u) << '"' << text << '"';
  }
}

TEST(Messages, BoxTextsFillTheFrame) {
  for (auto text :
       {messages::kReadyToWrite, messages::kAddingData, messages::kDeleting, messages::kDiskError,
        messages::kLimitReached1, messages::kLimitReached2, messages::kMismatch1,
        messages::kMismatch2, messages::kCapacity1, messages::kCapacity2,
        messages::kCreatingNewFile, messages::kNotAvailable1, messages::kNotAvailable2}) {
    // Box texts are 28 characters, the inner width of the frame between its two border columns.
    EXPECT_EQ(text.size(), 28u) << '"' << text << '"';
  }
}

// Fills every cell with a letter so that a box's footprint shows exactly.
void fill(MemoryConsole& console) {
  console.set_colours(Colours::Normal);
  // Only rows 1 to 24 are filled; row 25 is left as it was.
  for (int row = 1; row <= 24; ++row) {
    console.place(row, 1);
    console.print(std::string(80, 'x'));
  }
}

TEST(MessageBox, TwoLineBoxTouchesOnlyItsColumns) {
  TestApp t;
  fill(t.console);
  // With the trailing 1 passed here, the console counts one beep; the one-line box below passes
  // nothing and counts none.
  message_box(t.console, messages::kMismatch1, messages::kMismatch2,
              messages::kPressAnyKeyToContinue, 1);
  // The frame is 30 cells wide from column 25: 24 untouched cells on the left, 30 frame cells and
  // 26 untouched on the right, 80 in all, on rows 9 to 15.
  const std::string x24(24, 'x'), x26(26, 'x'), x80(80, 'x');
  // clang-format off
  const std::string expected = x80 + "\n" + x80 + "\n" + x80 + "\n" + x80 + "\n" + x80 + "\n" +
                               x80 + "\n" + x80 + "\n" + x80 + "\n" +
                               x24 + "╔════════════════════════════╗" + x26 + "\n" +
                               x24 + "║                            ║" + x26 + "\n" +
                               x24 + "║     FILE DATA DOES NOT     ║" + x26 + "\n" +
                               x24 + "║                            ║" + x26 + "\n" +
                               x24 + "║  MATCH FIELDS REQUIREMENT  ║" + x26 + "\n" +
                               x24 + "║                            ║" + x26 + "\n" +
                               x24 + "╚════════════════════════════╝" + x26 + "\n" +
                               x80 + "\n" + x80 + "\n" + x80 + "\n" + x80 + "\n" + x80 + "\n" +
                               x80 + "\n" + x80 + "\n" + x80 + "\n" +
                               "         PRESS ANY KEY TO CONTINUE";
  // clang-format on
  EXPECT_EQ(t.console.screen(), expected);
  EXPECT_EQ(t.console.beeps(), 1);
  // From the frame's top-left corner (row 9, column 25) to its bottom-right (row 15, column 54, as
  // 24 + 30 = 54) the cells are bright, while column 24 keeps the normal colours of the fill.
  EXPECT_EQ(t.console.cell(9, 25).colours, Colours::Bright);
  EXPECT_EQ(t.console.cell(15, 54).colours, Colours::Bright);
  EXPECT_EQ(t.console.cell(9, 24).colours, Colours::Normal);
  // Row 24 holds the help line in reverse colours from column 1 to column 80.
  EXPECT_EQ(t.console.cell(24, 1).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(24, 80).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
}

TEST(MessageBox, OneLineBoxStandsOnRowsSevenToThirteen) {
  TestApp t;
  fill(t.console);
  message_box(t.console, messages::kReadyToWrite, messages::kReadyToWriteHelp);
  // The one-line box stands on rows 7 to 13 with its text on the middle row, 10; rows 6 and 14
  // keep the fill.
  EXPECT_EQ(t.console.row_text(6), std::string(80, 'x'));
  EXPECT_EQ(t.console.row_text(7).substr(24),
            "╔════════════════════════════╗" + std::string(26, 'x'));
  EXPECT_EQ(t.console.row_text(10),
            std::string(24, 'x') + "║   READY TO WRITE TO DISK   ║" + std::string(26, 'x'));
  EXPECT_EQ(t.console.row_text(13).substr(24),
            "╚════════════════════════════╝" + std::string(26, 'x'));
  EXPECT_EQ(t.console.row_text(14), std::string(80, 'x'));
  EXPECT_EQ(t.console.row_text(24), messages::kReadyToWriteHelp);
  EXPECT_EQ(t.console.beeps(), 0);
}

TEST(DiskErrorBox, ClearsTheScreenBeepsTwiceAndWaitsForAKey) {
  TestApp t;
  fill(t.console);
  // The key is queued before the call so that the box's single key wait consumes it, leaving
  // nothing queued.
  t.console.press(Key::other(27));  // any key, Esc included
  disk_error_box(t.console, messages::kUtilityPressAnyKey);
  // The box clears everything the fill wrote, so the whole screen equals the stored expected
  // screen.
  EXPECT_EQ(t.console.screen(), testing::kUtilityDiskError);
  EXPECT_EQ(t.console.beeps(), 2);
  EXPECT_EQ(t.console.cell(1, 1).colours, Colours::Normal);
  EXPECT_EQ(t.console.key_waits(), 1);
  EXPECT_EQ(t.console.keys_left(), 0u);
}

TEST(HelpLineMessage, ShowsTheMessageUntilAKeyThenTheScreensHelpLine) {
  TestApp t;
  // The screen's own help line is shown first, so help_line_message has one to put back.
  help_line(t.console, messages::kNamesHelp, false);
  std::string during;
  // The hook runs when the console waits for a key and captures row 24 then: the temporary
  // message, not the restored help line.
  t.console.on_wait([&](const MemoryConsole& c) { during = c.row_text(24); });
  t.console.press(Key::Kind::F10);
  // With 2 passed here, the console counts two beeps.
  help_line_message(t.console, messages::kFieldNotNamed, 2, messages::kNamesHelp);
  EXPECT_EQ(during, messages::kFieldNotNamed);
  EXPECT_EQ(t.console.row_text(24), messages::kNamesHelp);
  EXPECT_EQ(t.console.beeps(), 2);
}

TEST(HelpLine, EightyCharactersOnRowTwentyFourNeverReachRowTwentyFive) {
  TestApp t;
  help_line(t.console, messages::kFormHelp, false);
  // Eighty characters ending in column 80 must not move the cursor onto row 25, which stays blank.
  EXPECT_EQ(t.console.row_text(25), std::string(80, ' '));
  EXPECT_EQ(t.console.current_colours(), Colours::Reverse);
}

TEST(CtrlC, IsTrappedByEveryKeyRead) {
  TestApp t;
  t.console.press(Key::Kind::CtrlC);
  EXPECT_THROW(t.console.wait_key(), CtrlCPressed);
  t.console.press(Key::Kind::CtrlC);
  EXPECT_THROW(t.console.read_key(), CtrlCPressed);
  // The typed character is taken before Ctrl+C arrives, so read_line throws even after it has
  // taken input.
  t.console.type("a");
  t.console.press(Key::Kind::CtrlC);
  EXPECT_THROW(t.console.read_line(10), CtrlCPressed);
}

TEST(ReadLine, EchoesAndEditsWithBackspace) {
  TestApp t;
  t.console.place(22, 18);
  t.console.type("ab");
  t.console.press(Key::Kind::Backspace);
  t.console.type("c");
  // F10 yields no character, so read_line skips it and goes on to Enter.
  t.console.press(Key::Kind::F10);  // keys that give no character are not taken
  t.console.press(Key::Kind::Enter);
  EXPECT_EQ(t.console.read_line(63), "ac");
  // Backspace also erased the b on screen: from column 18 the row shows a, c, then a blank where
  // the b stood.
  EXPECT_EQ(t.console.row_text(22).substr(17, 3), "ac ");
}

TEST(ReadLine, StopsTakingCharactersAtItsLimit) {
  TestApp t;
  t.console.type("abcd");
  t.console.press(Key::Kind::Enter);
  // The fourth character is dropped, and Enter still ends the line with the first three.
  EXPECT_EQ(t.console.read_line(3), "abc");
}

TEST(ReadLine, TakesNoMoreThanLeavesTheCursorOnItsRow) {
  TestApp t;
  t.console.place(22, 18);
  t.console.type(std::string(70, 'x'));
  t.console.press(Key::Kind::Enter);
  t.console.on_wait([](const MemoryConsole& c) {
    EXPECT_EQ(c.cursor_row(), 22);
    EXPECT_LE(c.cursor_column(), 80);
  });
  // Starting at column 18, 62 characters bring the cursor to column 80 (18 + 62), so only 62 of
  // the 70 typed are taken despite the limit of 100; row 23 stays blank.
  EXPECT_EQ(t.console.read_line(100), std::string(62, 'x'));
  EXPECT_EQ(t.console.row_text(22).substr(17), std::string(62, 'x') + " ");
  EXPECT_EQ(t.console.row_text(23), std::string(80, ' '));
}

TEST(RunProgram, DiskErrorShowsTheBoxThenRestarts) {
  TestApp t;
  int runs = 0;
  // The lambda captures nothing, so it reaches the local counter through this static pointer.
  static int* runs_seen;
  runs_seen = &runs;
  ProgramInfo info{"test", messages::kPressAnyKeyToContinue, [](App& app) {
                     ++*runs_seen;
                     // On the first run a disk error is marked, so run_program shows the disk
                     // error box, which takes the typed k and beeps twice, and then runs again.
                     if (*runs_seen == 1) app.disk_errors.fail();
                     // The second run throws ProgramRestart, which runs the program again without
                     // a box; the third returns normally, giving three runs and only the one box's
                     // two beeps.
                     if (*runs_seen == 2) throw ProgramRestart{};
                   }};
  t.console.type("k");
  run_program(t.app, info);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(t.console.beeps(), 2);
}

}  // namespace
}  // namespace korvanel
