// Add To and the file specification form in the real korvanel binary: every screen from
// the menu to the file, checked by the file's values, and the ways back to the menu.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "binaries.h"
#include "forms.h"
#include "temp_dir.h"
#include "terminal.h"
#include "test_files.h"

namespace korvanel::e2e {
namespace {

using testing::file_text;
using testing::file_values;

namespace fs = std::filesystem;

// Creates DATA under the temporary directory and writes the text as DATA/SALES.DAT. Binary mode
// keeps the "\r\n" line ends exactly as given.
fs::path data_file(const testing::TempDir& dir, std::string_view text) {
  fs::create_directories(dir.path() / "DATA");
  const fs::path path = dir.path() / "DATA" / "SALES.DAT";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Reverse video as these tests see it: foreground colour 0 on background colour 7.
bool reversed(const Cell& cell) { return cell.foreground == 0 && cell.background == 7; }

TEST(AddToE2e, FromTheMenuThroughEveryScreenToTheFile) {
  testing::TempDir dir;
  // The file starts with two values, so the values that follow them in the file later are the ones
  // Add To appended.
  const fs::path file = data_file(dir, "1\r\n2.50\r\n");
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("a");
  t.press(Key::Enter);

  // The form: typing echoes in reverse video, cursor on the field's last cell.
  EXPECT_EQ(t.row(1).substr(0, 12), "ADD TO FILE ");
  t.type("C:\\DATA");
  // The label "Drive and Directory: " is 21 characters, so the 26 cells run from column 22 to 47,
  // and the cursor waits on the last of them.
  EXPECT_EQ(t.row(5).substr(21, 8), "C:\\DATA ");
  EXPECT_TRUE(reversed(t.cell(5, 22)));
  EXPECT_TRUE(reversed(t.cell(5, 47)));
  EXPECT_EQ(t.cursor_row(), 5);
  EXPECT_EQ(t.cursor_column(), 47);
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  t.press(Key::Enter);
  t.type("SALES");
  // "File Name: " takes 11 columns, so the eight name cells run from column 12 to 19. After five
  // name keys the cursor is still on column 19.
  EXPECT_EQ(t.cursor_column(), 19);
  t.type(".DAT");
  EXPECT_EQ(t.row(8).substr(0, 23), "File Name: SALES   .DAT");
  // "." moves typing to the extension. After three extension keys the field is full, and the block
  // cursor sits just past its 12 cells, on column 24.
  EXPECT_EQ(t.cursor_column(), 24);
  EXPECT_EQ(t.cursor_shape(), CursorShape::Block);
  t.press(Key::Enter);
  t.type("2");
  t.press(Key::F10);

  // Field names.
  EXPECT_EQ(t.row(5).substr(0, 14), "Field 1 Name: ");
  // "Field 1 Name: " is 14 characters, so the cursor on column 24 is the last of the name field's
  // 10 cells.
  EXPECT_EQ(t.cursor_column(), 24);
  t.type("Qty");
  t.press(Key::Enter);
  t.type("Price");
  t.press(Key::F10);

  // Data entry: two records.
  EXPECT_EQ(t.row(2).substr(0, 72),
            "ENTER NUMERIC DATA                                             Record: 1");
  EXPECT_EQ(t.cell(2, 64).foreground, 15);
  EXPECT_EQ(t.cursor_row(), 6);
  EXPECT_EQ(t.cursor_column(), 28);
  t.type("12.5");
  t.press(Key::Enter);
  t.type("-3");
  t.press(Key::F10);
  EXPECT_EQ(t.row(2).substr(63, 9), "Record: 2");
  t.type("7");
  // The second record gets only its first value before Ins, so its Price is never typed.
  t.press(Key::Ins);

  EXPECT_EQ(t.cell(10, 25).text, "║");
  EXPECT_EQ(t.cell(10, 25).foreground, 15);
  EXPECT_NE(t.row(10).find("║   READY TO WRITE TO DISK   ║"), std::string::npos);
  EXPECT_EQ(t.row(24),
            " <PgDn> = Previous Screen       <End> = Recycle Program        <F10> = Continue ");
  EXPECT_FALSE(t.cursor_visible());
  t.press(Key::F10);

  EXPECT_EQ(t.screen(),
            "\n\n\n\n\n\n        ADDITION MADE TO C:\\DATA\\SALES.DAT\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
            "         PRESS ANY KEY TO CONTINUE");
  // The appended values are 12.5 and -3 for record 1, then 7 and 0 for record 2, whose Price was
  // left untyped.
  EXPECT_EQ(file_values(file), (std::vector<double>{1, 2.5, 12.5, -3, 7, 0}));
  EXPECT_FALSE(fs::exists(dir.path() / "DATA" / "DUMMY.DAT"));
  // Any key leaves the notice for the menu. "e" and Enter then end the program with status 0.
  t.type("x");
  EXPECT_EQ(t.row(2).substr(0, 8), "KORVANEL");
  t.type("e");
  t.press(Key::Enter);
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST(AddToE2e, EndInTheReadyBoxLeavesTheFileAndShowsTheMenu) {
  testing::TempDir dir;
  const fs::path file = data_file(dir, "1.50\r\n");
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  fill_form(t, "A", "C:\\DATA\\", 1);
  t.type("N");
  t.press(Key::F10);
  t.type("5");
  t.press(Key::Ins);
  t.press(Key::End);
  EXPECT_EQ(t.row(2).substr(0, 8), "KORVANEL");
  EXPECT_EQ(t.row(22).substr(0, 17), "Enter Selection: ");
  // file_text compares the bytes, line ends included, so the file is shown to be untouched rather
  // than just holding the same values.
  EXPECT_EQ(file_text(file), "1.50\r\n");
}

TEST(FormE2e, EmptyFormBeepsWithTheCursorBackInTheFirstFieldAndEndReturns) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("o");
  t.press(Key::Enter);
  EXPECT_EQ(t.row(1).substr(0, 15), "OMIT FROM FILE ");
  EXPECT_EQ(t.row(2).substr(0, 15), "-------------- ");
  const int bells = t.bells();
  t.press(Key::F10);
  // F10 on the empty form gives exactly one bell, and the cursor returns to the last cell of Drive
  // and Directory with the typing shape.
  EXPECT_EQ(t.bells(), bells + 1);
  EXPECT_EQ(t.cursor_row(), 5);
  EXPECT_EQ(t.cursor_column(), 47);
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  // The help row is drawn in reverse video from its first cell.
  EXPECT_TRUE(reversed(t.cell(24, 1)));
  t.press(Key::End);
  EXPECT_EQ(t.row(2).substr(0, 8), "KORVANEL");
}

TEST(DirectoryE2e, ListsEveryEntryThenAKeyBringsTheMenu) {
  testing::TempDir dir;
  fs::create_directories(dir.path() / "DATA" / "SUB");
  // Two files with extensions, one without, and the subdirectory made above, so every kind of
  // entry is listed.
  for (auto name : {"SALES.DAT", "notes.txt", "B"}) std::ofstream(dir.path() / "DATA" / name);
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("d");
  t.press(Key::Enter);
  EXPECT_EQ(t.row(2).substr(0, 17), "DIRECTORY OF DISK");
  t.type("C:\\DATA");
  t.press(Key::F10);
  const std::string screen = t.screen();
  // The subdirectory is expected with a trailing backslash, and "B" with a blank after it.
  for (auto name : {"SALES.DAT", "notes.txt", "B ", "SUB\\"}) {
    EXPECT_NE(screen.find(name), std::string::npos) << name << "\n" << screen;
  }
  EXPECT_EQ(t.row(24).substr(0, 24), "           PRESS ANY KEY");
  EXPECT_TRUE(reversed(t.cell(24, 80)));
  EXPECT_FALSE(t.cursor_visible());
  t.press(Key::Esc);
  EXPECT_EQ(t.row(2).substr(0, 8), "KORVANEL");
}

TEST(DirectoryE2e, MissingDirectoryGivesTheDiskErrorBoxThenTheMenu) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("D");
  t.press(Key::Enter);
  t.type("C:\\NOWHERE");
  const int bells = t.bells();
  t.press(Key::F10);
  // The disk error rings two bells, against one for the empty form.
  EXPECT_EQ(t.bells(), bells + 2);
  // The first 24 columns of row 10 stay blank. The box begins at column 25, drawn in colour 15.
  EXPECT_EQ(t.row(10).substr(0, 24), std::string(24, ' '));
  EXPECT_NE(t.row(10).find("D I S K   E R R O R !"), std::string::npos);
  EXPECT_EQ(t.cell(10, 25).foreground, 15);
  EXPECT_EQ(t.row(24).substr(0, 34), "         PRESS ANY KEY TO CONTINUE");
  t.type("q");
  EXPECT_EQ(t.row(2).substr(0, 8), "KORVANEL");
}

TEST(ResizeE2e, TheScreenStandsWholeOnTwentyFourRowsAndWaitsWhenTooSmall) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("a");
  t.press(Key::Enter);
  t.type("DATA");
  const std::string help =
      " <Enter> Next Field      <Del> Clear Field     <End> Recycle     <F10> Continue ";
  t.resize(24, 80);
  EXPECT_EQ(t.row(1).substr(0, 11), "ADD TO FILE");
  EXPECT_EQ(t.row(24), help);
  EXPECT_EQ(t.row(5).substr(0, 25), "Drive and Directory: DATA");

  // Too small: a notice, and keys other than Ctrl+C are not taken.
  t.resize(15, 60);
  EXPECT_NE(t.screen().find("The terminal is too small"), std::string::npos) << t.screen();
  // The X typed while the notice shows is not taken. After the resize the field still reads DATA
  // then a blank, and Y typed afterwards is appended.
  t.type("X");
  t.resize(25, 80);
  EXPECT_EQ(t.row(5).substr(0, 26), "Drive and Directory: DATA ");
  EXPECT_EQ(t.row(24), help);
  t.type("Y");
  EXPECT_EQ(t.row(5).substr(0, 26), "Drive and Directory: DATAY");
  EXPECT_EQ(t.cursor_row(), 5);
  EXPECT_EQ(t.cursor_column(), 47);
}

TEST(SignalsE2e, TerminationRestoresTheTerminal) {
  // Each signal gets a fresh terminal. The expected status is 128 plus the signal number, with the
  // alternate screen left and the cursor shown again.
  for (int signal_number : {SIGTERM, SIGHUP}) {
    testing::TempDir dir;
    Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
    t.type("a");
    t.press(Key::Enter);
    ASSERT_TRUE(t.alternate_screen());
    t.signal(signal_number);
    EXPECT_EQ(t.wait_exit(), 128 + signal_number);
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_TRUE(t.cursor_visible());
  }
}

}  // namespace
}  // namespace korvanel::e2e
