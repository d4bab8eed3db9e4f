// create in a real terminal, started from the korvanel menu as a user would: a new file
// from an empty directory, and the refusal of a name that is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binaries.h"
#include "expected_screens.h"
#include "temp_dir.h"
#include "terminal.h"
#include "test_files.h"

namespace korvanel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::file_values;
using testing::kMenuScreen;
using testing::write_file;

// True for a cell drawn black on grey (colour 0 on colour 7), the look this test expects in the
// bottom right cell of the result screen.
bool reversed(const Cell& cell) { return cell.foreground == 0 && cell.background == 7; }

// From the menu to create's form, filled with C:\DATA, `name` and `fields`, then F10.
void fill_create_form(Terminal& t, std::string_view name, int fields) {
  // The first "c" at the main menu opens create's own menu, whose title starts row 2; the second
  // "c" there opens the CREATE FILE form. The checks are EXPECT, not ASSERT, so a wrong screen is
  // reported and the typing goes on.
  t.type("c");
  t.press(Key::Enter);
  EXPECT_EQ(t.row(2).substr(0, 7), "CREATE ");
  t.type("c");
  t.press(Key::Enter);
  EXPECT_EQ(t.row(1).substr(0, 12), "CREATE FILE ");
  t.type("C:\\DATA");
  t.press(Key::Enter);
  t.type(name);
  t.press(Key::Enter);
  // The number of fields is typed as digits, and F10 takes the whole form.
  t.type(std::to_string(fields));
  t.press(Key::F10);
}

TEST(CreateE2e, FromTheMenuANewFileWithTwoRecordsThenBackToTheMenu) {
  testing::TempDir dir;
  fs::create_directory(dir.path() / "DATA");
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  // With 2 fields the form asks for two names, on rows 5 and 8, before any record is typed.
  fill_create_form(t, "SALES.DAT", 2);

  EXPECT_EQ(t.row(1).substr(0, 12), "CREATE FILE ");
  EXPECT_EQ(t.row(5).substr(0, 14), "Field 1 Name: ");
  EXPECT_EQ(t.row(8).substr(0, 14), "Field 2 Name: ");
  t.type("Qty");
  t.press(Key::Enter);
  t.type("Price");
  t.press(Key::F10);

  EXPECT_EQ(t.row(2).substr(63, 9), "Record: 1");
  t.type("12.5");
  t.press(Key::Enter);
  t.type("-3");
  t.press(Key::F10);
  EXPECT_EQ(t.row(2).substr(63, 9), "Record: 2");
  // Record 2 gets 7 in its first field and nothing in its second. Ins ends the typing, so the file
  // holds 12.5, -3, 7 and 0, with the empty field read as 0.
  t.type("7");
  t.press(Key::Ins);
  EXPECT_NE(t.row(10).find("║   READY TO WRITE TO DISK   ║"), std::string::npos);
  // Nothing is written until F10 answers the READY TO WRITE TO DISK box.
  EXPECT_FALSE(fs::exists(dir.path() / "DATA" / "SALES.DAT"));
  t.press(Key::F10);

  EXPECT_EQ(t.screen(),
            "\n\n\n\n\n\n        FILE CREATED: C:\\DATA\\SALES.DAT\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
            "         PRESS ANY KEY");
  EXPECT_TRUE(reversed(t.cell(24, 80)));
  EXPECT_FALSE(t.cursor_visible());
  EXPECT_EQ(file_values(dir.path() / "DATA" / "SALES.DAT"), (std::vector<double>{12.5, -3, 7, 0}));

  // Any key goes back to create's menu, not to the main menu; "m" there goes on to the main menu.
  t.type("x");
  EXPECT_EQ(t.row(2).substr(0, 7), "CREATE ");
  EXPECT_EQ(t.row(22).substr(0, 17), "Enter Selection: ");
  t.type("m");
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), kMenuScreen);
  t.type("e");
  t.press(Key::Enter);
  EXPECT_EQ(t.wait_exit(), 0);
  // Read again after the exit, so leaving the program has not changed the file.
  EXPECT_EQ(file_values(dir.path() / "DATA" / "SALES.DAT"), (std::vector<double>{12.5, -3, 7, 0}));
}

TEST(CreateE2e, ATakenNameGivesItsBoxWithOneBellThenFileNameAgain) {
  testing::TempDir dir;
  write_file(dir.path() / "DATA" / "SALES.DAT", "1.50\r\n");
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  const int bells = t.bells();
  fill_create_form(t, "SALES.DAT", 1);

  EXPECT_EQ(t.bells(), bells + 1);
  // The box's frame starts at index 24, that is column 25, on both rows.
  EXPECT_EQ(t.row(11).find("║   FILE ALREADY EXISTS !    ║"), 24u);
  EXPECT_EQ(t.row(13).find("║  CHOOSE ANOTHER FILE NAME  ║"), 24u);
  EXPECT_EQ(t.cell(11, 30).foreground, 15);
  EXPECT_EQ(t.row(24).substr(0, 24), "           PRESS ANY KEY");
  EXPECT_FALSE(t.cursor_visible());

  // Any key returns to File Name with the typed name kept and the existing file untouched.
  t.type("k");
  EXPECT_EQ(t.row(10).substr(0, 23), "File Name: SALES   .DAT");
  EXPECT_EQ(t.row(11), std::string(80, ' '));
  EXPECT_EQ(t.row(24),
            " <Enter> Next Field      <Del> Clear Field     <End> Recycle     <F10> Continue ");
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.cursor_row(), 10);
  EXPECT_EQ(t.cursor_column(), 19);
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  EXPECT_EQ(testing::file_text(dir.path() / "DATA" / "SALES.DAT"), "1.50\r\n");

  // End (Recycle) leaves the form for create's menu.
  t.press(Key::End);
  EXPECT_EQ(t.row(2).substr(0, 7), "CREATE ");
}

}  // namespace
}  // namespace korvanel::e2e
