// display, the View File program, in a real terminal: started from the menu, a small file
// shown and paged through, then back to its introduction and to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "binaries.h"
#include "expected_screens.h"
#include "scratch_dir.h"
#include "terminal.h"
#include "test_files.h"

namespace korvanel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::file_text;
using testing::kMenuScreen;

constexpr const char* kHelp =
    "  <PgDn> Next   <PgUp> Previous   <Home> First   <F10> Record   <End> Recycle   ";

// The page of records `first` to `last` of the file of 18 records of 2 values.
std::string page(int first, int last) {
  std::string screen =
      "C:\\DATA\\SALES.DAT\n"
      "-----------------\n"
      "\n"
      "     Record                  Field 1                  Field 2\n"
      "     ------                  -------                  -------\n";
  for (int r = first; r <= last; ++r) {
    const std::string number = std::to_string(r);
    const std::string one = std::to_string(r * 20 - 10), two = std::to_string(-r);
    screen += std::string(11 - number.size(), ' ') + number + std::string(25 - one.size(), ' ') +
              one + std::string(25 - two.size(), ' ') + two + "\n";
  }
  screen += std::string(static_cast<size_t>(17 - (last - first + 1)), '\n');
  return screen + "Records " + std::to_string(first) + " to " + std::to_string(last) + " of 18\n" +
         std::string(kHelp).erase(77);
}

TEST(ViewFileE2e, FromTheMenuThroughThePagesAndBackToTheMenu) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "DATA");
  const fs::path path = dir.path() / "DATA" / "SALES.DAT";
  std::string text;
  for (int r = 1; r <= 18; ++r) {
    text += " " + std::to_string(r * 20 - 10) + "\r\n-" + std::to_string(r) + "\r\n";
  }
  std::ofstream(path, std::ios::binary) << text;

  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("V");
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), testing::kViewIntroduction);
  t.type("C");
  t.press(Key::Enter);
  EXPECT_EQ(t.row(1).substr(0, 9), "VIEW FILE");
  t.type("C:\\DATA");
  t.press(Key::Enter);
  t.type("SALES.DAT");
  t.press(Key::Enter);
  t.type("2");
  t.press(Key::F10);

  EXPECT_EQ(t.screen(), page(1, 16));
  EXPECT_FALSE(t.cursor_visible());
  for (int c = 1; c <= 80; ++c) {
    const Cell cell = t.cell(24, c);
    ASSERT_TRUE(cell.foreground == 0 && cell.background == 7) << c;
  }
  t.press(Key::PgDn);
  EXPECT_EQ(t.screen(), page(17, 18));
  t.press(Key::PgDn);  // no page after the last: a beep
  EXPECT_EQ(t.screen(), page(17, 18));
  EXPECT_EQ(t.bells(), 1);
  t.press(Key::PgUp);
  EXPECT_EQ(t.screen(), page(1, 16));
  t.press(Key::PgDn);
  t.press(Key::Home);
  EXPECT_EQ(t.screen(), page(1, 16));

  t.press(Key::End);
  EXPECT_EQ(t.screen(), testing::kViewIntroduction);
  t.type("M");
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), kMenuScreen);
  EXPECT_EQ(t.bells(), 1);
  EXPECT_EQ(file_text(path), text);
  t.type("E");
  t.press(Key::Enter);
  EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace korvanel::e2e
