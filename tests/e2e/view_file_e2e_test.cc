// display, the View File program, in a real terminal: started from the menu, a small file
// shown and paged through, then back to its introduction and to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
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
using testing::kMenuScreen;

constexpr const char* kHelp =
    " F2 Find  F3 Figures  F4 Chart  F9 Last  F10 Record  PgDn PgUp Home  End Recycle";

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
         std::string(kHelp);
}

// Function keys as an xterm sends them.
constexpr const char* kF2 = "\033OQ";
constexpr const char* kF3 = "\033OR";
constexpr const char* kF4 = "\033OS";
constexpr const char* kF5 = "\033[15~";
constexpr const char* kF9 = "\033[20~";

// 40 records of 2 values: record r holds 100 + r % 7 and r, record 30 a spike of 5000.
std::string spiked_file() {
  std::string text;
  for (int r = 1; r <= 40; ++r) {
    text +=
        " " + std::to_string(r == 30 ? 5000 : 100 + r % 7) + "\r\n " + std::to_string(r) + "\r\n";
  }
  return text;
}

// The viewer's form filled in for C:\DATA\SALES.DAT of 2 fields.
void fill_in_form(Terminal& t) {
  t.type("C:\\DATA");
  t.press(Key::Enter);
  t.type("SALES.DAT");
  t.press(Key::Enter);
  t.type("2");
  t.press(Key::F10);
}

// From the introduction screen.
void open_view(Terminal& t) {
  t.type("C");
  t.press(Key::Enter);
  fill_in_form(t);
}

bool all_ascii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

TEST(ViewFileE2e, FromTheMenuThroughThePagesAndBackToTheMenu) {
  testing::TempDir dir;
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
  fill_in_form(t);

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

TEST(ViewFileE2e, FindFiguresChartHistogramAndTheLastPage) {
  testing::TempDir dir;
  fs::create_directories(dir.path() / "DATA");
  const fs::path path = dir.path() / "DATA" / "SALES.DAT";
  std::ofstream(path, std::ios::binary) << spiked_file();
  Terminal t({.program = built_program("display"), .directory = dir.path()});
  open_view(t);
  EXPECT_EQ(t.row(23).substr(0, 19), "Records 1 to 16 of ");

  // Find a value of 1000 or more in field 1: record 30, marked, on its page.
  t.send(kF2);
  EXPECT_EQ(t.row(23).substr(0, 5), "Find ");
  t.type("1000");
  t.press(Key::Enter);
  t.type("*");
  t.press(Key::Enter);
  t.type("1");
  t.press(Key::F10);
  EXPECT_EQ(t.row(6).substr(0, 11), "         17");
  EXPECT_EQ(t.row(19).substr(0, 36), "         30                     5000");
  EXPECT_EQ(t.cell(19, 11).background, 7);
  EXPECT_EQ(t.cell(18, 11).background, 0);
  // Again, as Esc and 2: no other record holds one; said, with a bell.
  t.send("\0332");
  EXPECT_EQ(t.row(23).substr(0, 29), "No more found after record 30");
  EXPECT_EQ(t.bells(), 1);
  EXPECT_EQ(t.cell(19, 11).background, 0);

  t.send(kF3);
  EXPECT_EQ(t.row(6).substr(0, 69),
            "Values                                    40                       40");
  EXPECT_EQ(t.row(9).substr(0, 69),
            "Largest                                 5000                       40");
  EXPECT_EQ(t.row(10).substr(0, 69),
            "  first in record                         30                       40");
  EXPECT_EQ(t.row(23).substr(0, 18), "Of records 1 to 40");

  // The chart in Braille dots: the spike stands alone at the top.
  t.send(kF4);
  EXPECT_EQ(t.row(3).substr(0, 24), "Field 1 over the records");
  EXPECT_EQ(t.row(4).substr(0, 12), "      5000 |");
  EXPECT_EQ(t.row(21).substr(0, 16), "            1   ");
  std::string top;
  for (int c = 13; c <= 80; ++c) top += t.cell(4, c).text;
  EXPECT_EQ(top.find_first_not_of(' '), 14u) << top;  // records 29 and 30 in cell 15
  EXPECT_FALSE(all_ascii(top));

  // The histogram, in blocks; a taller terminal and Ctrl+L draw it again.
  t.send(kF5);
  EXPECT_EQ(t.row(3).substr(0, 42), "Field 1: how many values lie in each range");
  EXPECT_EQ(t.cell(19, 13).text, "█");
  const std::string histogram = t.screen();
  t.resize(40, 100);
  EXPECT_EQ(t.screen(), histogram);
  t.press(Key::CtrlL);
  EXPECT_EQ(t.screen(), histogram);
  t.type("2");
  EXPECT_EQ(t.row(3).substr(0, 7), "Field 2");

  // Any other key: the page shown before; F9 the last.
  t.press(Key::Enter);
  EXPECT_EQ(t.row(23).substr(0, 22), "Records 17 to 32 of 40");
  t.send(kF9);
  EXPECT_EQ(t.row(23).substr(0, 22), "Records 33 to 40 of 40");
  t.press(Key::CtrlC);
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(file_text(path), spiked_file());
}

// Where the terminal, the locale or NO_COLOR cannot promise the fine characters, the
// chart and the histogram are drawn in ASCII.
TEST(ViewFileE2e, PlainCharactersWhereFineOnesMightNotShow) {
  const struct {
    const char* what;
    std::string term;
    std::vector<std::pair<std::string, std::string>> environment;
    bool fine;
  } table[] = {
      {"xterm", "xterm-256color", {}, true},
      {"vt220", "vt220", {}, false},
      {"the Linux console", "linux", {}, false},
      {"NO_COLOR", "xterm-256color", {{"NO_COLOR", "1"}}, false},
      {"a locale without UTF-8", "xterm-256color", {{"LANG", "C"}}, false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    testing::TempDir dir;
    fs::create_directories(dir.path() / "DATA");
    std::ofstream(dir.path() / "DATA" / "SALES.DAT", std::ios::binary) << spiked_file();
    Terminal t({.program = built_program("display"),
                .directory = dir.path(),
                .environment = row.environment,
                .term = row.term});
    open_view(t);
    for (const char* key : {kF4, kF5}) {
      t.send(key);
      std::string plot;
      for (int r = 4; r <= 19; ++r) plot += t.row(r).substr(12);
      EXPECT_EQ(all_ascii(plot), !row.fine) << plot;
      EXPECT_NE(plot.find_first_not_of(' '), std::string::npos);
    }
    t.press(Key::CtrlC);
    EXPECT_EQ(t.wait_exit(), 0);
  }
}

}  // namespace
}  // namespace korvanel::e2e
