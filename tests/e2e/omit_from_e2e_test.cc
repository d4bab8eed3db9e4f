// Omit From in the real korvanel binary in a pseudo-terminal: a deletion from the menu to
// the menu again, checked by the file's values, and a file that does not divide into records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "binaries.h"
#include "expected_screens.h"
#include "forms.h"
#include "screen_checks.h"
#include "temp_dir.h"
#include "terminal.h"
#include "test_files.h"

namespace korvanel::e2e {
namespace {

using testing::file_text;
using testing::file_values;

namespace fs = std::filesystem;

// The prompt text, padded and compared with row 22 to show the menu is back.
constexpr const char* kMenuSelection = "Enter Selection: ";

// The values 1 to `count` in DATA/SALES.DAT under the directory korvanel starts in (C:).
fs::path data_file(const testing::TempDir& dir, int count) {
  fs::create_directories(dir.path() / "DATA");
  const fs::path path = dir.path() / "DATA" / "SALES.DAT";
  std::ofstream out(path, std::ios::binary);
  // Each value is written on its own CRLF line, with a leading space. Twelve values read with 3
  // fields make 4 records.
  for (int v = 1; v <= count; ++v) out << ' ' << v << "\r\n";
  return path;
}

// The names of all entries in the directory, so a test can check that only SALES.DAT is left in
// it.
std::vector<std::string> entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(directory)) names.push_back(e.path().filename());
  return names;
}

// Whether every cell of the rectangle has the colours.
bool all_in(Terminal& t, int foreground, int background, int top, int bottom, int left, int right) {
  // Returns false at the first cell with another foreground or background.
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const Cell cell = t.cell(r, c);
      if (cell.foreground != foreground || cell.background != background) return false;
    }
  }
  return true;
}

TEST(OmitFromE2e, DeletesARecordRangeAndComesBackToTheMenu) {
  testing::TempDir dir;
  const fs::path path = data_file(dir, 12);
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  fill_form(t, "O", "C:\\DATA", 3);

  EXPECT_EQ(t.screen(),
            "\n"
            "OMIT FROM FILE\n"
            "--------------\n"
            "\n\n\n"
            "FILE CONTAINS  4 RECORDS\n"
            "\n\n\n"
            "Delete from Record Number:     ,\n"
            "\n\n"
            "Delete through Record Number:  ,\n"
            "\n\n\n\n\n\n\n\n\n"
            " <Enter> Next Field      <Del> Clear Field     <End> Recycle     <F10> Continue");
  // The field is the five cells at columns 31 to 35, drawn in 0 on 7. Its label, in columns 1 to
  // 30, stays 7 on 0.
  EXPECT_TRUE(all_in(t, 0, 7, 11, 11, 31, 35));
  EXPECT_TRUE(all_in(t, 7, 0, 11, 11, 1, 30));
  EXPECT_EQ(t.cursor_row(), 11);
  EXPECT_EQ(t.cursor_column(), 35);
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);

  // A range past the file's end is refused with a bell; the cursor goes to Delete through.
  t.type("2");
  t.press(Key::Enter);
  t.type("5");
  t.press(Key::F10);
  EXPECT_EQ(t.bells(), 1);
  // substr(30, 5) covers columns 31 to 35, where the refused 5 is still shown, aligned right.
  EXPECT_EQ(t.row(14).substr(30, 5), "    5");
  EXPECT_EQ(t.cursor_row(), 14);
  EXPECT_EQ(t.cursor_column(), 35);

  // The typed 3 replaces the 5. Deleting records 2 and 3 removes the values 4 to 9, leaving 1, 2,
  // 3 and 10, 11, 12.
  t.type("3");
  t.press(Key::F10);
  EXPECT_EQ(t.screen(), "\n\n\n\n\n\n        DELETION FROM C:\\DATA\\SALES.DAT COMPLETED" +
                            std::string(17, '\n') + "         PRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(t.row(24), padded("         PRESS ANY KEY TO CONTINUE"));
  EXPECT_TRUE(all_in(t, 0, 7, 24, 24, 1, 80));
  EXPECT_FALSE(t.cursor_visible());
  EXPECT_EQ(file_values(path), (std::vector<double>{1, 2, 3, 10, 11, 12}));
  EXPECT_EQ(entries(dir.path() / "DATA"), std::vector<std::string>{"SALES.DAT"});

  t.press(Key::Esc);
  EXPECT_EQ(t.row(22), padded(kMenuSelection));
  EXPECT_EQ(t.row(2).substr(0, 8), "KORVANEL");
  // The count is still 1: only the refused range rang.
  EXPECT_EQ(t.bells(), 1);
}

TEST(OmitFromE2e, FileThatDoesNotMatchTheFieldsGivesTheBoxOverTheForm) {
  testing::TempDir dir;
  // Seven values with 2 fields leave one value over, so the file does not divide into records.
  const fs::path path = data_file(dir, 7);
  const std::string before = file_text(path);
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  fill_form(t, "O", "C:\\DATA", 2);

  EXPECT_EQ(t.screen(), testing::kMismatchOverForm);
  EXPECT_EQ(t.bells(), 1);
  EXPECT_TRUE(all_in(t, 15, 0, 9, 15, 25, 54));
  EXPECT_TRUE(all_in(t, 0, 7, 24, 24, 1, 80));
  EXPECT_FALSE(t.cursor_visible());

  // F10 closes the box and returns to the menu, not to the form. The file is left byte for byte as
  // it was.
  t.press(Key::F10);
  EXPECT_EQ(t.row(22), padded(kMenuSelection));
  EXPECT_EQ(t.bells(), 1);
  EXPECT_EQ(file_text(path), before);
  EXPECT_EQ(entries(dir.path() / "DATA"), std::vector<std::string>{"SALES.DAT"});
}

}  // namespace
}  // namespace korvanel::e2e
