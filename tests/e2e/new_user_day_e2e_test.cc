// The whole day of a new user, from an empty directory and never a shell: a file made
// with Create, a record added with Add To, the three shown by View File, and their
// listing written by List, each started from the menu and each coming back to it.
#include <gtest/gtest.h>

#include <algorithm>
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

using testing::file_text;
using testing::file_values;
using testing::kMenuScreen;

void choose(Terminal& t, std::string_view reply) {
  t.type(reply);
  t.press(Key::Enter);
}

// A form of Drive and Directory, File Name and Fields per Record, then F10.
void fill(Terminal& t, std::string_view directory, std::string_view name, int fields) {
  t.type(directory);
  t.press(Key::Enter);
  t.type(name);
  t.press(Key::Enter);
  t.type(std::to_string(fields));
  t.press(Key::F10);
}

void names(Terminal& t) {
  t.type("Qty");
  t.press(Key::Enter);
  t.type("Price");
  t.press(Key::F10);
}

// From a program's introduction screen back to the menu.
void back_to_the_menu(Terminal& t) {
  EXPECT_EQ(t.row(22).substr(0, 17), "Enter Selection: ") << t.screen();
  choose(t, "m");
  EXPECT_EQ(t.screen(), kMenuScreen);
}

TEST(NewUserDayE2e, CreateAddViewAndListFromTheMenuAlone) {
  testing::TempDir dir;
  const fs::path sales = dir.path() / "SALES.DAT";
  // No print spooler: the listing is only written.
  Terminal t({.program = built_program("korvanel"),
              .directory = dir.path(),
              .environment = {{"PATH", (dir.path() / "no-bin").string()}}});
  EXPECT_EQ(t.screen(), kMenuScreen);

  // Create: two records of two fields.
  choose(t, "c");
  choose(t, "c");
  fill(t, "C:", "SALES.DAT", 2);
  names(t);
  t.type("3");
  t.press(Key::Enter);
  t.type("2.5");
  t.press(Key::F10);
  t.type("4");
  t.press(Key::Enter);
  t.type("1.25");
  t.press(Key::Ins);
  t.press(Key::F10);
  EXPECT_EQ(t.row(7).substr(0, 35), "        FILE CREATED: C:\\SALES.DAT ");
  EXPECT_EQ(file_values(sales), (std::vector<double>{3, 2.5, 4, 1.25}));
  t.type("x");
  back_to_the_menu(t);

  // Add To: a third record.
  choose(t, "a");
  fill(t, "C:", "SALES.DAT", 2);
  names(t);
  t.type("5");
  t.press(Key::Enter);
  t.type("7");
  t.press(Key::Ins);
  t.press(Key::F10);
  EXPECT_NE(t.row(7).find("ADDITION MADE TO C:\\SALES.DAT"), std::string::npos) << t.screen();
  EXPECT_EQ(file_values(sales), (std::vector<double>{3, 2.5, 4, 1.25, 5, 7}));
  t.type("x");
  EXPECT_EQ(t.screen(), kMenuScreen);

  // View File: all three records on its first page.
  choose(t, "v");
  choose(t, "c");
  fill(t, "C:", "SALES.DAT", 2);
  EXPECT_EQ(t.row(1).substr(0, 12), "C:\\SALES.DAT");
  const std::vector<std::vector<std::string>> records = {
      {"1", "3", "2.5"}, {"2", "4", "1.25"}, {"3", "5", "7"}};
  for (size_t r = 0; r < records.size(); ++r) {
    std::string row = t.row(6 + static_cast<int>(r));
    for (const auto& text : records[r]) {
      const size_t at = row.find(text);
      ASSERT_NE(at, std::string::npos) << text << " in \"" << row << '"';
      row.erase(0, at + text.size());
    }
  }
  EXPECT_EQ(t.row(9).find_first_not_of(' '), std::string::npos) << "no fourth record";
  EXPECT_NE(t.row(23).find("Records 1 to 3 of 3"), std::string::npos) << t.row(23);
  t.press(Key::End);
  back_to_the_menu(t);

  // List: the listing beside the data file.
  choose(t, "l");
  choose(t, "c");
  fill(t, "C:", "SALES.DAT", 2);
  EXPECT_EQ(t.row(7).substr(0, 38), "        LISTING CREATED: C:\\SALES.LST ");
  const std::string listing = file_text(dir.path() / "SALES.LST");
  for (const char* text : {"C:\\SALES.DAT", "1.25", "2.5", "PAGE 1"}) {
    EXPECT_NE(listing.find(text), std::string::npos) << text << " in\n" << listing;
  }
  t.type("x");
  back_to_the_menu(t);

  choose(t, "e");
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(file_values(sales), (std::vector<double>{3, 2.5, 4, 1.25, 5, 7}));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"SALES.DAT", "SALES.LST"}));
}

}  // namespace
}  // namespace korvanel::e2e
