#include "directory_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "character_type.h"
#include "memory_console.h"
#include "messages.h"
#include "program.h"
#include "test_app.h"

namespace korvanel {
namespace {

using testing::script;
using testing::TestApp;

void touch(const std::filesystem::path& path) { std::ofstream(path) << " 1\r\n"; }

// A row of the listing as the screen shows it (the marker of a character it cannot show
// as "?"), and whether each "?" there is the marker, in reverse video.
struct ShownRow {
  std::string text;
  std::string markers;  // "m" under each marker, " " elsewhere
};
ShownRow as_shown(std::string_view row) {
  MemoryConsole screen;
  screen.print_at(1, 1, row);
  ShownRow shown{screen.row_text(1), ""};
  shown.text.erase(shown.text.find_last_not_of(' ') + 1);
  for (int c = 1; c <= kScreenColumns; ++c) {
    shown.markers += screen.cell(1, c).colours == Colours::Reverse ? 'm' : ' ';
  }
  shown.markers.erase(shown.markers.find_last_not_of(' ') + 1);
  return shown;
}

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
    EXPECT_EQ(screens.back(), target +
                                  "  5 entries\n\n"
                                  "ALPHA      B R        SALES.DAT  SUB\\       zeta.txt\n"
                                  "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                                  "           PRESS ANY KEY")
        << keys;
    EXPECT_EQ(u.console.cursor_shape(), CursorShape::Hidden);
    EXPECT_EQ(u.console.cell(24, 80).colours, Colours::Reverse);
    EXPECT_EQ(u.console.keys_left(), 0u);
  }
}

// A long listing comes a page at a time; End on any page but the last goes back to the
// menu at once, and its help row says so.
TEST(DirectoryScreen, EndLeavesALongListingAtOnce) {
  TestApp t;
  std::filesystem::create_directory(t.dir.path() / "MANY");
  for (int i = 0; i < 2000; ++i) touch(t.dir.path() / "MANY" / ("F" + std::to_string(10000 + i)));
  const auto screens = run(t, "C:\\MANY<F10>k<End>");
  // Two pages of many shown: End on the second ended the listing.
  const auto pages = std::count_if(screens.begin(), screens.end(), [](const std::string& s) {
    return s.find("PRESS ANY KEY FOR MORE") != std::string::npos;
  });
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(t.console.row_text(24),
            "           PRESS ANY KEY FOR MORE                         <End> = Back to Menu  ");
  EXPECT_EQ(t.console.keys_left(), 0u);
}

TEST(DirectoryScreen, ListingThatCannotBeMadeIsADiskError) {
  for (const char* keys : {"NOWHERE<F10>", "A:<F10>", "C:\\FILE.DAT<F10>"}) {
    TestApp t;
    touch(t.dir.path() / "FILE.DAT");
    script(t.console, keys);
    EXPECT_THROW(directory_screen(t.app), DiskError) << keys;
  }
}

TEST(DirectoryScreen, DiskErrorBoxThenAKeyBringsBackTheFirstScreen) {
  TestApp t;
  ProgramInfo info{"korvanel", messages::kPressAnyKeyToContinue,
                   [](App& app) { directory_screen(app); }};
  script(t.console, "MISSING<F10>k");
  EXPECT_THROW(run_program(t.app, info), MemoryConsole::ScriptEnded);
  EXPECT_EQ(t.console.beeps(), 2);
  EXPECT_EQ(t.console.row_text(2).substr(0, 17), "DIRECTORY OF DISK");
}

TEST(ListingPages, LongListingsComeAPageAtATimeAndNameEveryEntry) {
  std::vector<DirectoryEntry> entries;
  for (int i = 0; i < 500; ++i)
    entries.push_back({"FILE" + std::to_string(1000 + i) + ".DAT", false});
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
  // The long one over two rows of its own, between the others.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(as_shown(lines[2]).text, "a?b");
  EXPECT_EQ(as_shown(lines[2]).markers, " m");
  EXPECT_EQ(lines[3], std::string(80, 'n'));
  EXPECT_EQ(lines[4], std::string(20, 'n'));
  EXPECT_EQ(as_shown(lines[5]).text, "?\\");
  EXPECT_EQ(as_shown(lines[5]).markers, "m");
}

// A name too wide for two columns takes the rows it needs on its own; the other names
// keep the columns their own widths give, on every page.
TEST(ListingPages, AWideNameDoesNotChangeTheLayoutOfTheRest) {
  std::vector<DirectoryEntry> entries;
  for (int i = 0; i < 300; ++i) entries.push_back({"F" + std::to_string(1000 + i) + ".DAT", false});
  entries.push_back({"F1100" + std::string(200, 'x'), false});
  const auto pages = listing_pages(entries, "C:\\");
  // Columns of 11 (9 and two blanks), 7 to a row: the 101 names before the wide one fill
  // 15 rows, so the second column starts at the 16th.
  EXPECT_EQ(pages[0][2].substr(0, 20), "F1000.DAT  F1015.DAT");
  std::string all;
  int wide_rows = 0;
  for (const auto& page : pages) {
    for (const auto& line : page) {
      all += line + "\n";
      if (line.find("xxxxxxxxxx") != std::string::npos) ++wide_rows;
    }
  }
  EXPECT_EQ(wide_rows, 3);  // 205 columns over three rows
  EXPECT_NE(all.find("F1100" + std::string(75, 'x') + "\n"), std::string::npos);
  for (int i = 0; i < 300; ++i) {
    EXPECT_NE(all.find("F" + std::to_string(1000 + i) + ".DAT"), std::string::npos) << i;
  }
  EXPECT_LE(pages.size(), 3u);  // not one name a row
}

TEST(ListingPages, NamesAreLaidOutByTheColumnsTheyTake) {
  const testing::CharacterType utf8("C.UTF-8");
  const auto pages = listing_pages({{"日本", false},          // two wide characters: 4 columns
                                    {"a\u009Bb", false},      // a C1 control character
                                    {"\xC0\xAF", false},      // an overlong "/"
                                    {"\xED\xA0\x80", false},  // a surrogate
                                    {"é", false}},
                                   "C:\\");
  ASSERT_EQ(pages.size(), 1u);
  // Sorted by the names' bytes; every column 6 wide (the widest name, 4, and 2 blanks).
  EXPECT_EQ(as_shown(pages[0][2]).text, "a?b   ??    é     日本  ???");
  EXPECT_EQ(as_shown(pages[0][2]).markers, " m    mm                mmm");
}

std::string utf8_of(char32_t code) {
  std::string text;
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
  return text;
}

// Format characters and other invisible ones would let two names look alike ("a\u200Bb"
// and "ab") or show one reversed (U+202E): each stands as "?". Their visible neighbours,
// combining accents and wide characters print as they are.
TEST(ListingPages, InvisibleAndBidirectionalCharactersStandAsQuestionMarks) {
  const testing::CharacterType utf8("C.UTF-8");
  const char32_t shown_as_question_mark[] = {
      0x00AD, 0x0600, 0x0605, 0x061C, 0x06DD, 0x070F, 0x0890, 0x08E2, 0x180E, 0x200B, 0x200C,
      0x200D, 0x200E, 0x200F, 0x202A, 0x202D, 0x202E, 0x2060, 0x2064, 0x2066, 0x2069, 0x206F,
      0xFEFF, 0xFFF9, 0xFFFB, 0x110BD, 0x110CD, 0x13430, 0x1BCA0, 0x1BCA3, 0x1D173, 0x1D17A,
      0xE0001, 0xE0020, 0xE007F,
      // line and paragraph separators, fillers, variation selectors
      0x2028, 0x2029, 0x034F, 0x115F, 0x1160, 0x3164, 0xFFA0, 0x180B, 0xFE00, 0xFE0F, 0xE0100,
      0xE01EF};
  for (char32_t code : shown_as_question_mark) {
    const auto pages = listing_pages({{"a" + utf8_of(code) + "b", false}, {"xyz", false}}, "C:\\");
    ASSERT_EQ(pages.size(), 1u);
    // The name takes three columns, like "xyz", so the two stand side by side; the
    // character stands as the marker.
    EXPECT_EQ(as_shown(pages[0][2]).text, "a?b  xyz") << std::hex << static_cast<unsigned>(code);
    EXPECT_EQ(as_shown(pages[0][2]).markers, " m") << std::hex << static_cast<unsigned>(code);
  }
  const struct {
    char32_t code;
    int columns;
  } printed[] = {{0x00AC, 1}, {0x00AE, 1}, {0x0606, 1}, {0x2010, 1}, {0x2030, 1},
                 {0x0301, 0}, {0x65E5, 2}, {0xFE30, 2}, {0xFF21, 2}, {0x1F600, 2}};
  for (const auto& [code, columns] : printed) {
    const std::string name = "a" + utf8_of(code) + "b";
    const auto pages = listing_pages({{name, false}, {"xyz", false}}, "C:\\");
    ASSERT_EQ(pages.size(), 1u);
    const int name_columns = 2 + columns;
    const int column = std::max(name_columns, 3) + 2;  // the widest name and two blanks
    EXPECT_EQ(pages[0][2], name + std::string(column - name_columns, ' ') + "xyz")
        << std::hex << static_cast<unsigned>(code);
  }
}

TEST(ListingPages, EmptyDirectorySaysSo) {
  const auto pages = listing_pages({}, "C:\\EMPTY\\");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][0], "C:\\EMPTY\\  0 entries");
}

}  // namespace
}  // namespace korvanel
