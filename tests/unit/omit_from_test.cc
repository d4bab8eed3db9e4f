/*
 * Checks the Omit From task end to end against a memory console and real files. Each test writes
 * C:\DATA\SALES.DAT into a fresh TestApp directory, scripts keys into the console and runs
 * omit_from through run(). run() turns the three ways it stops (restart, disk error, waiting for a
 * key with none scripted) into an Ending. The tests then compare that ending, the screen, colours,
 * cursor, beeps and the file's bytes, which must change only when a range is deleted. The on_wait
 * hook lets a test record each screen, or alter the file between two keys, as the script is read.
 */
#include "omit_from.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "main_menu.h"
#include "messages.h"
#include "program.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

using testing::file_text;
using testing::file_values;

using testing::script;
using testing::TestApp;

// The values first to last, one to a line, as this suite writes them.
std::string values_text(int first, int last) {
  std::string text;
  // Each value gets a leading blank and a CR LF, so values_text(1, 3) is " 1\r\n 2\r\n 3\r\n"; for
  // first > last the text is empty.
  for (int v = first; v <= last; ++v) text += " " + std::to_string(v) + "\r\n";
  return text;
}

// The values a file of 1..count should still hold after the inclusive range
// first_removed..last_removed is deleted, e.g. (10, 4, 4) gives 1, 2, 3, 5, ..., 10, as doubles
// for comparing with file_values.
std::vector<double> values_outside(int count, int first_removed, int last_removed) {
  std::vector<double> values;
  for (int v = 1; v <= count; ++v) {
    if (v < first_removed || v > last_removed) values.push_back(v);
  }
  return values;
}

// Names of everything in the directory, to see that no DUMMY.DAT was left.
std::vector<std::string> entries(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  // Only the directory itself is listed, not its subdirectories; callers compare with one name or
  // none, so the listing's order does not matter.
  for (const auto& e : std::filesystem::directory_iterator(directory)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

// C:\DATA\SALES.DAT with the text given.
std::filesystem::path data_file(TestApp& t, const std::string& text) {
  const auto directory = t.dir.path() / "DATA";
  std::filesystem::create_directories(directory);
  const auto path = directory / "SALES.DAT";
  // Binary mode writes the bytes exactly, with no line end conversion, and the temporary stream
  // closes at the end of the statement, so the file is complete before any key is read.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The keys that fill the first form: directory, name, number of fields, then F10; form(2) is
// "C:\DATA<Enter>SALES.DAT<Enter>2<F10>".
std::string form(int fields, std::string_view directory = "C:\\DATA") {
  return std::string(directory) + "<Enter>SALES.DAT<Enter>" + std::to_string(fields) + "<F10>";
}

std::string trimmed_row(const MemoryConsole& console, int row) {
  std::string text = console.row_text(row);
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased and the result is empty.
  return text.erase(text.find_last_not_of(' ') + 1);
}

enum class Ending { Restart, DiskError, WaitsForKey };

// Runs Omit From over the scripted keys; `screens` gets the screen at every key wait.
Ending run(TestApp& t, const std::string& keys, std::vector<std::string>* screens = nullptr) {
  // The hook is set before the keys are scripted, so the screen at every wait is recorded,
  // including the last one, where the script runs out.
  if (screens)
    t.console.on_wait([screens](const MemoryConsole& c) { screens->push_back(c.screen()); });
  script(t.console, keys);
  // ProgramRestart is how omit_from hands control back to the menu; any other exception passes
  // through to the test.
  try {
    omit_from(t.app);
  } catch (const ProgramRestart&) {
    return Ending::Restart;
  } catch (const DiskError&) {
    return Ending::DiskError;
  } catch (const MemoryConsole::ScriptEnded&) {
    return Ending::WaitsForKey;
  }
}

// The whole record range screen for seven records with one field each, both fields still empty.
constexpr std::string_view kRecordRangeScreen =
    "\n"
    "OMIT FROM FILE\n"
    "--------------\n"
    "\n\n\n"
    "FILE CONTAINS  7 RECORDS\n"
    "\n\n\n"
    "Delete from Record Number:     ,\n"
    "\n\n"
    "Delete through Record Number:  ,\n"
    "\n\n\n\n\n\n\n\n\n"
    " <Enter> Next Field      <Del> Clear Field     <End> Recycle     <F10> Continue";

TEST(OmitFrom, CountingTheFile) {
  enum class Outcome { Records, Mismatch, Capacity, DiskError };
  // Built once and shared by the rows that use them; 8000 values is the most the check accepts,
  // and 8001 is one over.
  const std::string eight_thousand = values_text(1, 8000);
  const std::string eight_thousand_one = values_text(1, 8001);
  const struct Case {
    const char* what;
    std::optional<std::string> text;  // nothing: no such file
    int fields;
    Outcome outcome;
    const char* contains = "";  // row 7 of the record range screen
    const char* directory = "C:\\DATA";
  } table[] = {
      {"7 values", values_text(1, 7), 1, Outcome::Records, "FILE CONTAINS  7 RECORDS"},
      {"7 values", values_text(1, 7), 2, Outcome::Mismatch},
      {"7 values, directory with \\", values_text(1, 7), 1, Outcome::Records,
       "FILE CONTAINS  7 RECORDS", "C:\\DATA\\"},
      {"8000 values", eight_thousand, 1, Outcome::Records, "FILE CONTAINS  8000 RECORDS"},
      {"8000 values", eight_thousand, 2, Outcome::Records, "FILE CONTAINS  4000 RECORDS"},
      {"8000 values", eight_thousand, 3, Outcome::Mismatch},
      {"8000 values", eight_thousand, 4, Outcome::Records, "FILE CONTAINS  2000 RECORDS"},
      {"8000 values", eight_thousand, 5, Outcome::Records, "FILE CONTAINS  1600 RECORDS"},
      // 8001 is a multiple of 1 and of 3: the capacity is tested first.
      {"8001 values", eight_thousand_one, 1, Outcome::Capacity},
      {"8001 values", eight_thousand_one, 2, Outcome::Capacity},
      {"8001 values", eight_thousand_one, 3, Outcome::Capacity},
      {"8001 values", eight_thousand_one, 4, Outcome::Capacity},
      {"8001 values", eight_thousand_one, 5, Outcome::Capacity},
      {"values another program wrote", std::string("1.50\n-2E3\r\n\r\n  7\t8\r\n\r\n"), 2,
       Outcome::Records, "FILE CONTAINS  2 RECORDS"},
      {"zero bytes", std::string(), 1, Outcome::DiskError},
      {"only line ends", std::string("\r\n\r\n"), 1, Outcome::DiskError},
      {"a word", " 1\r\n 2\r\nTWO\r\n 4\r\n", 1, Outcome::DiskError},
      {"Ctrl+Z then blanks", values_text(1, 7) + "\x1A\r\n \r\n", 1, Outcome::Records,
       "FILE CONTAINS  7 RECORDS"},
      {"values after a Ctrl+Z", values_text(1, 7) + "\x1A" + values_text(8, 9), 1,
       Outcome::DiskError},
      {"a word after 8000 values", eight_thousand + "END\r\n", 1, Outcome::Capacity},
      {"no such file", std::nullopt, 1, Outcome::DiskError},
      {"no such directory", values_text(1, 7), 1, Outcome::DiskError, "", "C:\\ELSEWHERE"},
      {"drive not ready", values_text(1, 7), 1, Outcome::DiskError, "", "A:\\DATA"},
  };
  // A fresh TestApp per row, so no file or screen from one case reaches the next.
  for (const auto& row : table) {
    const std::string what = std::string(row.what) + ", N = " + std::to_string(row.fields);
    TestApp t;
    // The DATA directory always exists, so "no such file" is told apart from "no such directory";
    // path keeps its default for the no-file rows so the directory can still be listed afterwards.
    std::filesystem::path path = t.dir.path() / "DATA" / "SALES.DAT";
    std::filesystem::create_directories(path.parent_path());
    if (row.text) path = data_file(t, *row.text);
    std::vector<std::string> screens;
    // The trailing "k" dismisses a mismatch or capacity box, which keys_left() == 0 then confirms.
    const Ending ending = run(t, form(row.fields, row.directory) + "k", &screens);

    switch (row.outcome) {
      case Outcome::Records:
        // Waiting in Delete from; the key "k" is ignored there.
        EXPECT_EQ(ending, Ending::WaitsForKey) << what;
        // The count is values divided by fields when it divides evenly: 8000 values with N = 5
        // give 1600 records, while 8000 with N = 3 leaves a remainder and is a mismatch.
        EXPECT_EQ(trimmed_row(t.console, 7), row.contains) << what;
        EXPECT_EQ(t.console.beeps(), 0) << what;
        break;
      case Outcome::Mismatch:
      case Outcome::Capacity: {
        const bool mismatch = row.outcome == Outcome::Mismatch;
        EXPECT_EQ(ending, Ending::Restart) << what;
        EXPECT_EQ(t.console.beeps(), 1) << what;
        EXPECT_EQ(t.console.keys_left(), 0u) << what;
        EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden) << what;
        // From column 24 on, the row is a border, the message, a border and 26 blanks: 1 + 28 + 1
        // + 26 = 56 characters, so each message line is 28 wide.
        EXPECT_EQ(t.console.row_text(11).substr(24),
                  "║" + std::string(mismatch ? messages::kMismatch1 : messages::kCapacity1) + "║" +
                      std::string(26, ' '))
            << what;
        EXPECT_EQ(t.console.row_text(13).substr(24),
                  "║" + std::string(mismatch ? messages::kMismatch2 : messages::kCapacity2) + "║" +
                      std::string(26, ' '))
            << what;
        EXPECT_EQ(t.console.row_text(24), messages::kPressAnyKeyToContinue) << what;
        // The box stands over the form.
        EXPECT_EQ(t.console.row_text(1).substr(0, 15), "OMIT FROM FILE ") << what;
        break;
      }
      // omit_from only throws here, so nothing beeps yet; the disk error box and its beeps belong
      // to the caller, as the menu test at the end shows.
      case Outcome::DiskError:
        EXPECT_EQ(ending, Ending::DiskError) << what;
        EXPECT_EQ(t.console.beeps(), 0) << what;
        // Abandoned while the form showed CHECKING FILE.
        EXPECT_EQ(t.console.row_text(1).substr(0, 15), "OMIT FROM FILE ") << what;
        EXPECT_EQ(t.console.row_text(24), messages::kCheckingFileHelp) << what;
        EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden) << what;
        break;
    }
    // The check changes nothing on disk.
    if (row.text) {
      // Counting must leave the bytes as they were and must leave no other file, such as a
      // DUMMY.DAT, beside SALES.DAT.
      EXPECT_EQ(file_text(path), *row.text) << what;
      EXPECT_EQ(entries(path.parent_path()), std::vector<std::string>{"SALES.DAT"}) << what;
    } else {
      // With no file to count, nothing may be created in the directory.
      EXPECT_TRUE(entries(path.parent_path()).empty()) << what;
    }
  }
}

TEST(OmitFrom, MismatchBoxStandsOverTheForm) {
  TestApp t;
  data_file(t, values_text(1, 7));
  std::vector<std::string> screens;
  ASSERT_EQ(run(t, form(2) + "k", &screens), Ending::Restart);
  // screens.back() is the screen at the wait for the key that closes the box, so the box stands
  // over the form at that moment.
  EXPECT_EQ(screens.back(), testing::kMismatchOverForm);
  // Columns 25 to 54 are 30 cells: the 28-wide message and its two borders.
  for (int c = 25; c <= 54; ++c) EXPECT_EQ(t.console.cell(12, c).colours, Colours::Bright);
  EXPECT_EQ(t.console.cell(11, 20).colours, Colours::Reverse);  // the form's field
}

TEST(OmitFrom, RecordRangeScreen) {
  TestApp t;
  data_file(t, values_text(1, 7));
  // With no keys after the form, the run stops while waiting in Delete from.
  ASSERT_EQ(run(t, form(1)), Ending::WaitsForKey);
  EXPECT_EQ(t.console.screen(), kRecordRangeScreen);
  for (int row : {11, 14}) {
    EXPECT_EQ(t.console.cell(row, 30).colours, Colours::Normal) << row;
    // Each number field is the five reverse cells from column 31 to 35, with normal cells on
    // either side.
    for (int c = 31; c <= 35; ++c) EXPECT_EQ(t.console.cell(row, c).colours, Colours::Reverse);
    EXPECT_EQ(t.console.cell(row, 36).colours, Colours::Normal) << row;
  }
  EXPECT_EQ(t.console.cell(7, 1).colours, Colours::Normal);
  EXPECT_EQ(t.console.cell(24, 80).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cursor_row(), 11);
  // The cursor sits on the field's last cell, since numbers are shown right-aligned, like "    3".
  EXPECT_EQ(t.console.cursor_column(), 35);
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Typing);
}

// Record r holds values (r - 1) * N + 1 to r * N: 12 values with N = 3 and records 2 to 3 remove
// values 4 to 9, and 8000 values with N = 5 and records 1234 to 1600 remove values 6166 to 8000.
TEST(OmitFrom, DeletesTheRecordRange) {
  const struct Case {
    int values;
    int fields;
    const char* keys;   // on the record range screen
    int first_removed;  // values first_removed to last_removed go
    int last_removed;
    int beeps = 0;
    const char* directory = "C:\\DATA";
  } table[] = {
      {10, 1, "4<Enter>4<F10>", 4, 4},
      {10, 2, "1<Enter>1<F10>", 1, 2},
      {10, 2, "5<Enter>5<F10>", 9, 10},
      {10, 2, "1<Enter>5<F10>", 1, 10},
      {12, 3, "2<Enter>3<F10>", 4, 9},
      {8000, 5, "1234<Enter>1600<F10>", 6166, 8000},
      {8000, 1, "2<Enter>7999<F10>", 2, 7999},
      // Enter back in Delete from: a digit replaces the number, Enter alone keeps it.
      {10, 1, "5<Enter>3<Enter>2<F10>", 2, 3},
      {10, 1, "2<Enter>3<Enter><Enter><F10>", 2, 3},
      // F10 from Delete from; Del clears
      {10, 1, "<Enter>6<Enter>3<F10>", 3, 6},
      {10, 1, "9<Del>7<Enter>8<F10>", 7, 8},
      // after a refused range, editing resumes in Delete through with both numbers kept
      {10, 1, "3<Enter>2<F10>4<F10>", 3, 4, 1},
      {10, 1, "3<F10>3<F10>", 3, 3, 1},
      {10, 1, "3<Enter>2<F10><Enter><Enter>5<F10>", 3, 5, 1},
      {7, 1, "1<Enter>7<F10>", 1, 7, 0, "C:\\DATA\\"},
      {7, 1, "1<Enter>1<F10>", 1, 1, 0, "DATA"},
  };
  for (const auto& row : table) {
    const std::string what =
        std::string(row.keys) + ", N = " + std::to_string(row.fields) + ", " + row.directory;
    TestApp t;
    const auto path = data_file(t, values_text(1, row.values));
    std::vector<std::string> screens;
    // The final "k" answers the completion screen; the restart that follows is the expected
    // ending.
    ASSERT_EQ(run(t, form(row.fields, row.directory) + row.keys + "k", &screens), Ending::Restart)
        << what;
    EXPECT_EQ(file_values(path), values_outside(row.values, row.first_removed, row.last_removed))
        << what;
    // Deleting every record leaves an empty file of zero bytes.
    if (row.first_removed == 1 && row.last_removed == row.values) {
      EXPECT_EQ(std::filesystem::file_size(path), 0u) << what;
    }
    EXPECT_EQ(entries(path.parent_path()), std::vector<std::string>{"SALES.DAT"}) << what;
    // One beep for each refused range before the accepted one.
    EXPECT_EQ(t.console.beeps(), row.beeps) << what;
    EXPECT_EQ(t.console.keys_left(), 0u) << what;
    // The completion message joins directory and name with one backslash, added only when the
    // directory does not already end in one; "DATA" is shown as typed, giving DATA\SALES.DAT.
    const std::string full_path = std::string(row.directory) +
                                  (std::string_view(row.directory).ends_with("\\") ? "" : "\\") +
                                  "SALES.DAT";
    EXPECT_EQ(screens.back(), "\n\n\n\n\n\n        DELETION FROM " + full_path +
                                  " COMPLETED\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                                  "         PRESS ANY KEY TO CONTINUE")
        << what;
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden) << what;
    EXPECT_EQ(t.console.cell(7, 9).colours, Colours::Normal) << what;
    EXPECT_EQ(t.console.cell(24, 80).colours, Colours::Reverse) << what;
  }
}

// The file holds 5 records; an empty field, a through below from, or a number above 5 is refused.
TEST(OmitFrom, InvalidRangeBeepsAndReturnsToDeleteThrough) {
  const struct Case {
    const char* keys;
    const char* from;  // what the two fields show afterwards
    const char* through;
  } table[] = {
      {"<F10>", " ,   ", " ,   "},
      {"3<F10>", "    3", " ,   "},
      {"<Enter>3<F10>", " ,   ", "    3"},
      {"0 <Enter>3<F10>", " ,   ", "    3"},
      {"3<Enter>6<F10>", "    3", "    6"},
      {"3<Enter>2<F10>", "    3", "    2"},
      {"6<Enter>6<F10>", "    6", "    6"},
      {"9999<Enter>9999<F10>", "9,999", "9,999"},
      {"1<Enter>1000<F10>", "    1", "1,000"},
      {"3<Enter>4<Del><F10>", "    3", " ,   "},
  };
  for (const auto& row : table) {
    TestApp t;
    const std::string text = values_text(1, 5);
    const auto path = data_file(t, text);
    // No closing key is scripted, so the run stops waiting in Delete through after the beep.
    ASSERT_EQ(run(t, form(1) + row.keys), Ending::WaitsForKey) << row.keys;
    EXPECT_EQ(t.console.beeps(), 1) << row.keys;
    EXPECT_EQ(t.console.cursor_row(), 14) << row.keys;
    EXPECT_EQ(t.console.cursor_column(), 35) << row.keys;
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Typing) << row.keys;
    // An empty field shows " ,   " and numbers are grouped with a comma, so 9999 reads "9,999" and
    // 1000 reads "1,000".
    EXPECT_EQ(t.console.row_text(11).substr(30, 5), row.from) << row.keys;
    EXPECT_EQ(t.console.row_text(14).substr(30, 5), row.through) << row.keys;
    // No message: the screen's own help line stays.
    EXPECT_EQ(t.console.row_text(24), messages::kFormHelp) << row.keys;
    // A refused range deletes nothing and leaves no other file behind.
    EXPECT_EQ(file_text(path), text) << row.keys;
    EXPECT_EQ(entries(path.parent_path()), std::vector<std::string>{"SALES.DAT"}) << row.keys;
  }
}

TEST(OmitFrom, EndInEitherFieldRestartsWithoutDeleting) {
  // End is tried in both fields, after typing or not, and after a refused range; each time the run
  // restarts and the file keeps every byte.
  for (const char* keys :
       {"<End>", "2<End>", "2<Enter><End>", "2<Enter>3<End>", "3<Enter>2<F10><End>"}) {
    TestApp t;
    const std::string text = values_text(1, 5);
    const auto path = data_file(t, text);
    EXPECT_EQ(run(t, form(1) + keys), Ending::Restart) << keys;
    EXPECT_EQ(file_text(path), text) << keys;
    EXPECT_EQ(entries(path.parent_path()), std::vector<std::string>{"SALES.DAT"}) << keys;
  }
}

TEST(OmitFrom, FileThatLostRecordsSinceTheCheckIsADiskErrorAndStaysAsItIs) {
  TestApp t;
  const auto path = data_file(t, values_text(1, 5));
  const std::string shorter = values_text(1, 2);
  std::string deleting;
  // The wait with one key left is the one just before F10: records 2 to 3 were inside the 5
  // counted, but are no longer inside the file by the time deletion is to begin.
  t.console.on_wait([&](const MemoryConsole& c) {
    // Before F10 is read, another program cuts the file down to two records.
    if (c.keys_left() == 1) std::ofstream(path, std::ios::binary) << shorter;
  });
  script(t.console, form(1) + "2<Enter>3<F10>");
  EXPECT_THROW(omit_from(t.app), DiskError);
  // The DELETING FROM FILE box over the record range screen, with an empty help line.
  EXPECT_EQ(t.console.screen(),
            "\n"
            "OMIT FROM FILE\n"
            "--------------\n"
            "\n\n\n"
            "FILE CONTAINS  5 RECORDS╔════════════════════════════╗\n"
            "                        ║                            ║\n"
            "                        ║                            ║\n"
            "                        ║     DELETING FROM FILE     ║\n"
            "Delete from Record Numbe║                            ║\n"
            "                        ║                            ║\n"
            "                        ╚════════════════════════════╝\n"
            "Delete through Record Number:     3");
  EXPECT_EQ(t.console.row_text(24), messages::kBlankHelp);
  EXPECT_EQ(t.console.cell(24, 1).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(10, 30).colours, Colours::Bright);
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
  EXPECT_EQ(t.console.beeps(), 0);
  // The file is left exactly as the other program cut it, not trimmed any further.
  EXPECT_EQ(file_text(path), shorter);
  EXPECT_EQ(entries(path.parent_path()), std::vector<std::string>{"SALES.DAT"});
}

// Records are deleted only from the file that was checked: another file put under the
// name meanwhile, even one of as many records, or the same file written to, is left as
// it is.
TEST(OmitFrom, FileThatIsNoLongerTheOneCheckedIsADiskErrorAndStaysAsItIs) {
  // false puts a different file under the name; true changes the same file in place without
  // changing its size.
  for (const bool same_file : {false, true}) {
    TestApp t;
    const auto path = data_file(t, values_text(1, 5));
    const std::string other = values_text(11, 15);
    t.console.on_wait([&](const MemoryConsole& c) {
      if (c.keys_left() != 1) return;
      if (same_file) {
        // Opening with in as well as out does not truncate, so only the first two bytes change: "
        // 1" becomes " 9".
        std::ofstream(path, std::ios::binary | std::ios::in) << " 9";  // same size
        // The modification time moves five seconds ahead, so it differs from the time the file had
        // when it was counted, even though the size is unchanged.
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
      } else {
        // Written beside the file and renamed over it, so the name now refers to another file with
        // the same five records.
        std::ofstream(path.string() + ".NEW", std::ios::binary) << other;
        std::filesystem::rename(path.string() + ".NEW", path);
      }
    });
    script(t.console, form(1) + "2<Enter>3<F10>");
    // What must still be on disk: the edited file or the replacement, in each case with no records
    // removed.
    const std::string before_deletion = same_file ? " 9\r\n" + values_text(2, 5) : other;
    EXPECT_THROW(omit_from(t.app), DiskError) << same_file;
    EXPECT_EQ(file_text(path), before_deletion) << same_file;
    EXPECT_EQ(entries(path.parent_path()), std::vector<std::string>{"SALES.DAT"});
  }
}

TEST(OmitFrom, MenuKeyOStartsItAndEveryEndingBringsBackTheMenu) {
  // o from the menu, a missing file, the disk error box, a key; O again, a mismatch box,
  // a key; then the menu once more, left with E.
  TestApp t;
  data_file(t, values_text(1, 7));
  std::vector<std::string> screens;
  t.console.on_wait([&](const MemoryConsole& c) { screens.push_back(c.screen()); });
  // Lower-case "o" and upper-case "O" both choose Omit From; NONE.DAT does not exist, which gives
  // the disk error, and form(2) over seven values gives the mismatch.
  script(t.console,
         "o<Enter>C:\\DATA<Enter>NONE.DAT<Enter>1<F10>k"
         "O<Enter>" +
             form(2) +
             "k"
             "E<Enter>");
  // run_program drives main_menu until E leaves it; every key being used up shows that both
  // endings came back to the menu.
  ProgramInfo info{"korvanel", messages::kPressAnyKeyToContinue, main_menu};
  run_program(t.app, info);
  EXPECT_EQ(t.console.keys_left(), 0u);
  EXPECT_EQ(t.console.beeps(), 3);  // two for the disk error, one for the mismatch
  int disk_error = 0, mismatch = 0;
  for (const auto& s : screens) {
    // Screens are counted, not boxes, so a count of 1 means each box was on screen at exactly one
    // key wait.
    if (s.find("D I S K   E R R O R !") != std::string::npos) ++disk_error;
    if (s.find("FILE DATA DOES NOT") != std::string::npos) ++mismatch;
  }
  EXPECT_EQ(disk_error, 1);
  EXPECT_EQ(mismatch, 1);
  // Neither run left a file beside SALES.DAT.
  EXPECT_EQ(entries(t.dir.path() / "DATA"), std::vector<std::string>{"SALES.DAT"});
}

}  // namespace
}  // namespace korvanel
