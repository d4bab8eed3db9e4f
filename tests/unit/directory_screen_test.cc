#include "directory_screen.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>

#include "messages.h"
#include "program.h"
#include "test_app.h"

namespace korvanel {
namespace {

using testing::script;
using testing::TestApp;

void touch(const std::filesystem::path& path) { std::ofstream(path) << " 1\r\n"; }

// Runs the directory screen; returns every screen shown at a key wait.
std::vector<std::string> run(TestApp& t, std::string_view keys) {
  std::vector<std::string> screens;
  t.console.on_wait([&](const MemoryConsole& c) { screens.push_back(c.screen()); });
  script(t.console, keys);
  EXPECT_THROW(directory_screen(t.app), ProgramRestart);
  return screens;
}

TEST(DirectoryScreen, IsDrawnWithItsOneField) {
  TestApp t;
  EXPECT_THROW(directory_screen(t.app), MemoryConsole::ScriptEnded);
  EXPECT_EQ(t.console.screen(),
            "\nDIRECTORY OF DISK\n-----------------\n\n\n\n\n\n"
            "Drive and Directory:                             (ex: C:\\DATA)\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
            "       <End> = Recycle        <Del> = Clear Field        <F10> = Continue");
  EXPECT_EQ(t.console.cell(9, 22).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(9, 47).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(9, 48).colours, Colours::Normal);
  EXPECT_EQ(t.console.cursor_row(), 9);
  EXPECT_EQ(t.console.cursor_column(), 47);
}

TEST(DirectoryScreen, EmptyTextOnlyBeepsAndEnterBeginsTheFieldAgain) {
  TestApp t;
  script(t.console, "<F10>C:<Enter>X");
  EXPECT_THROW(directory_screen(t.app), MemoryConsole::ScriptEnded);
  EXPECT_EQ(t.console.beeps(), 1);
  EXPECT_EQ(t.console.row_text(9).substr(21, 3), "X  ");
  EXPECT_EQ(t.console.cursor_column(), 47);
}

TEST(DirectoryScreen, ListsEveryEntrySortedWithDirectoriesMarked) {
  // Enter and F10 list the text already typed; with or without the last "\".
  for (const char* keys : {"C:\\DATA<Enter><F10>k", "C:\\DATA\\<F10>k", "DATA<F10>k"}) {
    TestApp u;
    std::filesystem::create_directory(u.dir.path() / "DATA");
    for (auto name : {"SALES.DAT", "ALPHA", "zeta.txt", "B R"}) touch(u.dir.path() / "DATA" / name);
    std::filesystem::create_directory(u.dir.path() / "DATA" / "SUB");
    const auto screens = run(u, keys);
    const std::string target = std::string_view(keys).starts_with("DATA") ? "DATA\\" : "C:\\DATA\\";
    EXPECT_EQ(screens.back(), target + "  5 entries\n\n"
                                       "ALPHA      B R        SALES.DAT  SUB\\       zeta.txt\n"
                                       "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                                       "           PRESS ANY KEY")
        << keys;
    EXPECT_EQ(u.console.cursor_shape(), CursorShape::Hidden);
    EXPECT_EQ(u.console.cell(24, 80).colours, Colours::Reverse);
    EXPECT_EQ(u.console.keys_left(), 0u);
    EXPECT_TRUE(u.app.disk_errors.armed());
  }
}

TEST(DirectoryScreen, ListingThatCannotBeMadeIsADiskError) {
  for (const char* keys : {"NOWHERE<F10>", "A:<F10>", "C:\\FILE.DAT<F10>"}) {
    TestApp t;
    touch(t.dir.path() / "FILE.DAT");
    script(t.console, keys);
    EXPECT_THROW(directory_screen(t.app), DiskError) << keys;
    EXPECT_TRUE(t.app.disk_errors.armed());
  }
}

TEST(DirectoryScreen, DiskErrorBoxThenAKeyBringsBackTheFirstScreen) {
  TestApp t;
  ProgramInfo info{"korvanel", "", messages::kPressAnyKeyToContinue,
                   [](App& app) { directory_screen(app); }};
  script(t.console, "MISSING<F10>k");
  EXPECT_THROW(run_program(t.app, info), MemoryConsole::ScriptEnded);
  EXPECT_EQ(t.console.beeps(), 2);
  EXPECT_EQ(t.console.row_text(2).substr(0, 17), "DIRECTORY OF DISK");
  EXPECT_FALSE(t.app.disk_errors.armed());
}

TEST(ListingPages, LongListingsComeAPageAtATimeAndNameEveryEntry) {
  std::vector<DirectoryEntry> entries;
  for (int i = 0; i < 500; ++i) entries.push_back({"FILE" + std::to_string(1000 + i) + ".DAT", false});
  const auto pages = listing_pages(entries, "C:\\BIG\\");
  ASSERT_GE(pages.size(), 2u);
  std::string all;
  for (const auto& page : pages) {
    EXPECT_LE(page.size(), 23u);
    for (const auto& line : page) {
      EXPECT_LE(line.size(), 80u);
      all += line + "\n";
    }
  }
  for (int i = 0; i < 500; ++i) {
    EXPECT_NE(all.find("FILE" + std::to_string(1000 + i) + ".DAT"), std::string::npos) << i;
  }
  // Entries run down the first column, then the next.
  EXPECT_EQ(pages[0][2].substr(0, 12), "FILE1000.DAT");
  EXPECT_EQ(pages[0][3].substr(0, 12), "FILE1001.DAT");
}

TEST(ListingPages, LongAndUnprintableNamesStayOnTheScreen) {
  const std::string long_name(100, 'n');
  const auto pages = listing_pages({{long_name, false}, {"a\nb", false}, {"\xff", true}}, "C:\\");
  ASSERT_EQ(pages.size(), 1u);
  const auto& lines = pages[0];
  // One name a line; the long one over two rows.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "a?b");
  EXPECT_EQ(lines[3], std::string(80, 'n'));
  EXPECT_EQ(lines[4], std::string(20, 'n'));
  EXPECT_EQ(lines[5], "?\\");
}

// The program runs with a UTF-8 character type; so does this test.
class Utf8Locale {
 public:
  Utf8Locale() : old_(std::setlocale(LC_CTYPE, nullptr)) { std::setlocale(LC_CTYPE, "C.UTF-8"); }
  ~Utf8Locale() { std::setlocale(LC_CTYPE, old_.c_str()); }

 private:
  std::string old_;
};

TEST(ListingPages, NamesAreLaidOutByTheColumnsTheyTake) {
  Utf8Locale utf8;
  const auto pages = listing_pages({{"日本", false},         // two wide characters: 4 columns
                                    {"a\xC2\x9B" "b", false},  // a C1 control character
                                    {"\xC0\xAF", false},      // an overlong "/"
                                    {"\xED\xA0\x80", false},  // a surrogate
                                    {"é", false}},
                                   "C:\\");
  ASSERT_EQ(pages.size(), 1u);
  // Sorted by the names' bytes; every column 6 wide (the widest name, 4, and 2 blanks).
  EXPECT_EQ(pages[0][2], "a?b   ??    é     日本  ???");
}

TEST(ListingPages, EmptyDirectorySaysSo) {
  const auto pages = listing_pages({}, "C:\\EMPTY\\");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][0], "C:\\EMPTY\\  0 entries");
}

}  // namespace
}  // namespace korvanel
