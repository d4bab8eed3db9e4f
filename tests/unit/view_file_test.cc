/*
 * Tests the file viewer end to end on the in-memory console, with drive C: mapped to a temporary
 * directory. Each test writes C:\DATA\SALES.DAT, fills the introduction and the form with keys
 * built by form, and runs the program through view. view records the screen at every key wait and
 * sorts how the run stopped. The checks cover the pages of records, the record number prompt, the
 * find, the figures, the chart, the histogram and the last page. They also cover the disk error, a
 * value that cannot be read, a file changed while it is shown, and the file being opened only for
 * reading.
 */
#include "view_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control_flow.h"
#include "expected_screens.h"
#include "faulty_file_system.h"
#include "messages.h"
#include "program.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

using testing::FaultyFileSystem;
using testing::file_text;
using testing::FileOp;
using testing::ProgramStarted;
using testing::script;
using testing::TestApp;
using testing::write_file;

// Restart, DiskError and MainMenu come from what view_program throws. WaitsForKey means the script
// ran out while the program was still waiting for a key.
enum class Ending { Restart, DiskError, WaitsForKey, MainMenu };

// Holds how the run ended and each screen seen at a key wait, in order.
struct Viewed {
  Ending ending;
  std::vector<std::string> screens;  // at every key wait
};

// The introduction screen, then the form with C:\DATA, the file name and the fields, then
// the keys.
std::string form(int fields, std::string_view name = "SALES.DAT") {
  // For example, form(2) gives "C<Enter>C:\DATA<Enter>SALES.DAT<Enter>2<F10>": C answers the
  // introduction, and F10 accepts the form.
  return "C<Enter>C:\\DATA<Enter>" + std::string(name) + "<Enter>" + std::to_string(fields) +
         "<F10>";
}

Viewed view(TestApp& t, const std::string& keys) {
  // Stays WaitsForKey unless one of the exceptions below changes it; ScriptEnded is caught without
  // changing it.
  Viewed run{Ending::WaitsForKey, {}};
  // Runs before each key is read, so the last screen recorded is the one the program was waiting
  // on when the keys ran out.
  t.console.on_wait([&run](const MemoryConsole& c) { run.screens.push_back(c.screen()); });
  script(t.console, keys);
  // Only these four exceptions are caught here; anything else escapes and fails the test.
  try {
    view_program(t.app);
  } catch (const ProgramRestart&) {
    run.ending = Ending::Restart;
  } catch (const DiskError&) {
    run.ending = Ending::DiskError;
  } catch (const ProgramStarted&) {
    run.ending = Ending::MainMenu;
  } catch (const MemoryConsole::ScriptEnded&) {
  }
  return run;
}

std::filesystem::path data_file(TestApp& t, const std::string& text) {
  // The temporary directory stands for C:\, so this is the file the form's C:\DATA and SALES.DAT
  // name.
  const auto path = t.dir.path() / "DATA" / "SALES.DAT";
  write_file(path, text);
  return path;
}

// The values 1 to `count`, one to a line.
std::string values_text(int count) {
  std::string text;
  // Each value gets a leading blank, as positive values are written in these files; for example,
  // values_text(3) is " 1\r\n 2\r\n 3\r\n".
  for (int v = 1; v <= count; ++v) text += " " + std::to_string(v) + "\r\n";
  return text;
}

std::string trimmed_row(const MemoryConsole& console, int row) {
  std::string text = console.row_text(row);
  // An all-blank row comes back as an empty string.
  return text.erase(text.find_last_not_of(' ') + 1);
}

constexpr const char* kFormScreen =
    "VIEW FILE\n"
    "---------\n"
    "\n\n\n"
    "Drive and Directory:                             (ex: C:\\DATA)\n"
    "\n\n\n"
    "File Name:         .\n"
    "\n\n"
    "Fields per Record:    (maximum of 5)\n"
    "\n\n\n\n\n\n\n\n\n\n"
    " <Enter> Next Field      <Del> Clear Field     <End> Recycle     <F10> Continue";

constexpr const char* kViewHelp =
    " F2 Find  F3 Figures  F4 Chart  F9 Last  F10 Record  PgDn PgUp Home  End Recycle";

TEST(ViewFile, IntroductionAndForm) {
  TestApp t;
  // Four keys give five waits: the introduction, then the same screen with x typed, the
  // introduction again, then with C typed, and finally the form.
  Viewed run = view(t, "x<Enter>C<Enter>");
  // The screen, with the reply typed, again, with C typed, the form.
  ASSERT_EQ(run.screens.size(), 5u);
  EXPECT_EQ(run.screens[0], testing::kViewIntroduction);
  EXPECT_EQ(run.screens[2], testing::kViewIntroduction);
  EXPECT_EQ(run.screens[4], kFormScreen);
  EXPECT_EQ(t.console.cursor_row(), 6);
  EXPECT_EQ(t.console.cursor_column(), 47);

  TestApp back;
  run = view(back, "m<Enter>");
  EXPECT_EQ(run.ending, Ending::MainMenu);
  EXPECT_EQ(back.launcher.started, std::vector<std::string>{"KORVANEL"});
  // Seven newlines put Please wait on row 8, from column 33.
  EXPECT_EQ(back.console.screen(), "\n\n\n\n\n\n\n                                Please wait");

  TestApp recycled;
  // End in the first field of the form leaves through ProgramRestart.
  EXPECT_EQ(view(recycled, "C<Enter>C:\\DATA<End>").ending, Ending::Restart);
}

TEST(ViewFile, FirstPageShowsTheRecordsUnderTheirHeadings) {
  TestApp t;
  // Eight values at two fields a record make four records, listed in the order of the file.
  const auto path =
      data_file(t, " 1.5\r\n-2\r\n 0\r\n 1000000\r\n-0.125\r\n 3.14159\r\n 7\r\n 8\r\n");
  const Viewed run = view(t, form(2));
  EXPECT_EQ(run.ending, Ending::WaitsForKey);
  EXPECT_EQ(run.screens.back(),
            "C:\\DATA\\SALES.DAT\n"
            "-----------------\n"
            "\n"
            "     Record                  Field 1                  Field 2\n"
            "     ------                  -------                  -------\n"
            "          1                      1.5                       -2\n"
            "          2                        0                  1000000\n"
            "          3                   -0.125                  3.14159\n"
            "          4                        7                        8\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n\n"
            "Records 1 to 4 of 4\n" +
                std::string(kViewHelp));
  // Row 24 is reverse across its full width, while the rows of records stay in the normal colours.
  EXPECT_EQ(t.console.cell(24, 1).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(24, 80).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(6, 11).colours, Colours::Normal);
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
  EXPECT_EQ(t.console.beeps(), 0);
  // Showing the file leaves its bytes unchanged.
  EXPECT_EQ(file_text(path), " 1.5\r\n-2\r\n 0\r\n 1000000\r\n-0.125\r\n 3.14159\r\n 7\r\n 8\r\n");
}

TEST(ViewFile, ValuesTooWideForTheirColumnAreShownShorterNeverCut) {
  TestApp t;
  // Values are separated by blanks as well as by line ends, so one line here gives one record of
  // five fields.
  data_file(t,
            "123456789012.345 -2.2250738585072014e-308 0.30000000000000004 -99999999999 "
            "-123456789012.5\r\n");
  view(t, form(5));
  // With five fields, each column is 13 characters wide. Wider values are shown in a shorter form,
  // such as 1.23457e+11, and -99999999999 fits as it is.
  EXPECT_EQ(trimmed_row(t.console, 4),
            "     Record      Field 1      Field 2      Field 3      Field 4      Field 5");
  EXPECT_EQ(trimmed_row(t.console, 6),
            "          1  1.23457e+11 -2.2251e-308          0.3 -99999999999 -1.23457e+11");
}

TEST(ViewFile, PagingKeys) {
  constexpr const char* kRecord1 = "          1                        1";
  constexpr const char* kRecord17 = "         17                       17";
  constexpr const char* kRecord33 = "         33                       33";
  // A page holds 16 records, so 40 records make the pages 1 to 16, 17 to 32 and 33 to 40. PgDn on
  // the last page and PgUp on the first beep and leave the page as it is. F10 with a number shows
  // the page that holds that record. Keys the page does not use are dropped without a beep.
  const struct {
    const char* keys;
    const char* first_row;
    const char* status;
    int beeps;
  } table[] = {
      {"", kRecord1, "Records 1 to 16 of 40", 0},
      {"<PgDn>", kRecord17, "Records 17 to 32 of 40", 0},
      {"<PgDn><PgDn>", kRecord33, "Records 33 to 40 of 40", 0},
      {"<PgDn><PgDn><PgDn>", kRecord33, "Records 33 to 40 of 40", 1},
      {"<PgDn><PgDn><PgUp>", kRecord17, "Records 17 to 32 of 40", 0},
      {"<PgDn><PgDn><Home>", kRecord1, "Records 1 to 16 of 40", 0},
      {"<PgUp>", kRecord1, "Records 1 to 16 of 40", 1},
      {"<Home>", kRecord1, "Records 1 to 16 of 40", 0},
      {"<F10>25<F10>", kRecord17, "Records 17 to 32 of 40", 0},
      {"<F10>40<F10>", kRecord33, "Records 33 to 40 of 40", 0},
      {"<F10>41<F10><Del>1<F10>", kRecord1, "Records 1 to 16 of 40", 1},
      {"<F10><F10>", kRecord1, "Records 1 to 16 of 40", 0},  // no number: back to the page
      {"x<Enter><Ins><Del>1<F1>", kRecord1, "Records 1 to 16 of 40", 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.keys);
    TestApp t;
    data_file(t, values_text(40));
    const Viewed run = view(t, form(1) + row.keys);
    EXPECT_EQ(run.ending, Ending::WaitsForKey);
    EXPECT_EQ(trimmed_row(t.console, 6), row.first_row);
    EXPECT_EQ(trimmed_row(t.console, 23), row.status);
    EXPECT_EQ(trimmed_row(t.console, 24), kViewHelp);
    EXPECT_EQ(t.console.beeps(), row.beeps);
  }
}

TEST(ViewFile, RecordNumberAskedOnTheStatusRow) {
  TestApp t;
  data_file(t, values_text(40));
  // The number 41 is past the last record, so it is refused with a beep and stays in the prompt
  // for editing on row 23.
  Viewed run = view(t, form(1) + "<F10>41<F10>");
  EXPECT_EQ(run.ending, Ending::WaitsForKey);
  EXPECT_EQ(t.console.beeps(), 1);  // 41 is no record of the file: the number stays
  EXPECT_EQ(t.console.row_text(23).substr(0, 25), "Show Record Number:    41");
  EXPECT_EQ(t.console.cell(23, 21).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cursor_row(), 23);
  EXPECT_EQ(t.console.cursor_column(), 25);
  EXPECT_EQ(trimmed_row(t.console, 24),
            "      <Del> Clear Field          <End> Recycle          <F10> Show Record");
  EXPECT_EQ(trimmed_row(t.console, 6), "          1                        1");

  // F10 with no number typed (or one cleared) goes back to the page shown.
  for (const char* keys : {"<PgDn><F10><F10>", "<PgDn><F10>5<Del><F10>"}) {
    TestApp back;
    data_file(back, values_text(40));
    EXPECT_EQ(view(back, form(1) + keys).ending, Ending::WaitsForKey) << keys;
    EXPECT_EQ(back.console.beeps(), 0) << keys;
    EXPECT_EQ(trimmed_row(back.console, 23), "Records 17 to 32 of 40") << keys;
  }

  // End leaves through ProgramRestart, both from the page and from the record number prompt.
  for (const char* keys : {"<End>", "<F10><End>", "<F10>12<End>"}) {
    TestApp recycled;
    data_file(recycled, values_text(40));
    EXPECT_EQ(view(recycled, form(1) + keys).ending, Ending::Restart) << keys;
  }
}

TEST(ViewFile, RecordFarIntoALargeFile) {
  TestApp t;
  data_file(t, values_text(20000));
  // Pages start at 1 + 16k. Record 9999 gives (9999 - 1) / 16 = 624, so its page starts at 624 *
  // 16 + 1 = 9,985. Record numbers carry thousands separators; the values in the file do not.
  view(t, form(1) + "<F10>9999<F10>");
  EXPECT_EQ(trimmed_row(t.console, 6), "      9,985                     9985");
  EXPECT_EQ(trimmed_row(t.console, 21), "     10,000                    10000");
  EXPECT_EQ(trimmed_row(t.console, 23), "Records 9,985 to 10,000 of 20,000");
}

TEST(ViewFile, FileThatDoesNotDivideShowsItsLastRecordIncomplete) {
  TestApp t;
  data_file(t, values_text(5));
  // Five values at two fields a record make three records, the third holding only its first field.
  view(t, form(2));
  EXPECT_EQ(t.console.screen(),
            "C:\\DATA\\SALES.DAT\n"
            "-----------------\n"
            "\n"
            "     Record                  Field 1                  Field 2\n"
            "     ------                  -------                  -------\n"
            "          1                        1                        2\n"
            "          2                        3                        4\n"
            "          3                        5\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
            "Records 1 to 3 of 3   The last record is incomplete\n" +
                std::string(kViewHelp));
  // The note after the count starts at column 23 in the bright colours; the count before it stays
  // normal.
  EXPECT_EQ(t.console.cell(23, 1).colours, Colours::Normal);
  EXPECT_EQ(t.console.cell(23, 23).colours, Colours::Bright);
}

TEST(ViewFile, EmptyFileHoldsNoRecords) {
  TestApp t;
  // A file holding only a line end has no values, so it has no records, and PgDn beeps.
  data_file(t, "\r\n");
  view(t, form(3) + "<PgDn>");
  EXPECT_EQ(trimmed_row(t.console, 6), "");
  EXPECT_EQ(trimmed_row(t.console, 23), "The file holds no records");
  EXPECT_EQ(t.console.beeps(), 1);
}

TEST(ViewFile, ValueThatCannotBeReadEndsTheViewNamingItsRecord) {
  const struct {
    const char* what;
    std::string text;
    int fields;
    const char* keys;
    const char* first_row;  // the first record shown, or none
    const char* status;
    const char* message;
  } table[] = {
      {"on the third page", values_text(40) + "x41\r\n 42\r\n", 1, "<PgDn><PgDn>", "         33",
       "Records 33 to 40",
       "   RECORD 41 HOLDS A VALUE THAT CANNOT BE READ                  PRESS ANY KEY"},
      {"beyond it, asked with F10", values_text(40) + "x41\r\n", 1, "<F10>99<F10>", "         33",
       "Records 33 to 40",
       "   RECORD 41 HOLDS A VALUE THAT CANNOT BE READ                  PRESS ANY KEY"},
      {"in the second field", " 1\r\n 2\r\n 3\r\n 1.2.3\r\n", 2, "", "          1", "Record 1",
       "   RECORD 2 HOLDS A VALUE THAT CANNOT BE READ                   PRESS ANY KEY"},
      {"the first value", "nan\r\n", 2, "", "", "",
       "   RECORD 1 HOLDS A VALUE THAT CANNOT BE READ                   PRESS ANY KEY"},
  };
  // In each case, the pages before the bad record are shown. The message then replaces the help
  // row, padded to 80 columns, and the key "k" after it leaves through ProgramRestart. "nan"
  // counts as a value that cannot be read. With two fields, " 1.2.3" falls in record 2, so only
  // record 1 is listed.
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    TestApp t;
    const auto path = data_file(t, row.text);
    const Viewed run = view(t, form(row.fields) + row.keys + "k");
    EXPECT_EQ(run.ending, Ending::Restart);
    EXPECT_EQ(t.console.beeps(), 1);
    EXPECT_EQ(trimmed_row(t.console, 6).substr(0, 11), row.first_row);
    EXPECT_EQ(trimmed_row(t.console, 23), row.status);
    EXPECT_EQ(trimmed_row(t.console, 24), row.message);
    EXPECT_EQ(t.console.row_text(24).size(), 80u);
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
    // Even after the read failure, the file keeps its bytes.
    EXPECT_EQ(file_text(path), row.text);
  }

  // Found by the count ahead, it does not end the view before its page is shown.
  TestApp t;
  // The count runs ahead of the page shown. A bad record past the first page leaves page 1 with no
  // message and no beep, and the count has no "of" yet.
  data_file(t, values_text(40) + "x41\r\n");
  const Viewed run = view(t, form(1));
  EXPECT_EQ(run.ending, Ending::WaitsForKey);
  EXPECT_EQ(trimmed_row(t.console, 23), "Records 1 to 16");
  EXPECT_EQ(trimmed_row(t.console, 24), kViewHelp);
  EXPECT_EQ(t.console.beeps(), 0);
}

TEST(ViewFile, FileThatCannotBeOpenedIsTheDiskError) {
  const struct {
    const char* what;
    const char* directory;
  } table[] = {
      {"no such file", "C:\\DATA"},
      {"no such directory", "C:\\ELSEWHERE"},
      {"drive not ready", "A:\\DATA"},
      {"a directory", "C:\\"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    TestApp t;
    // DATA exists, so the first case fails only on the file name. A: is not mapped and so cannot
    // be opened. "C:\" with the name DATA names a directory.
    std::filesystem::create_directories(t.dir.path() / "DATA");
    const Viewed run =
        view(t, std::string("C<Enter>") + row.directory + "<Enter>" +
                    (std::string_view(row.what) == "a directory" ? "DATA" : "SALES.DAT") +
                    "<Enter>1<F10>");
    EXPECT_EQ(run.ending, Ending::DiskError);
  }

  // Through the program's loop: the utilities' disk error box, then the introduction.
  TestApp t;
  // After the disk error box, "k" brings back the introduction, where the keys run out, so
  // run_program ends in ScriptEnded.
  script(t.console, form(1) + "k");
  EXPECT_THROW(run_program(t.app, {"display", messages::kUtilityPressAnyKey, view_program}),
               MemoryConsole::ScriptEnded);
  EXPECT_EQ(t.console.screen(), testing::kViewIntroduction);
  EXPECT_EQ(t.console.beeps(), 2);
}

// Another program writing to the file while it is shown (cutting it short, here): the
// pages known would show records it no longer holds, so the next page is the disk error.
TEST(ViewFile, AFileWrittenToWhileShownIsTheDiskError) {
  TestApp t;
  const auto path = data_file(t, values_text(100));
  // While the record number is typed.
  t.console.on_wait([&](const MemoryConsole& c) {
    // With two keys left ("0" and the last F10), the 5 of 50 has been typed. Cutting the file to
    // 20 bytes at that point makes F10 fail with DiskError, and the prompt is still on row 23.
    if (c.keys_left() == 2) std::filesystem::resize_file(path, 20);
  });
  script(t.console, form(1) + "<PgDn><F10>50<F10>");
  EXPECT_THROW(view_program(t.app), DiskError);
  EXPECT_EQ(t.console.row_text(23).substr(0, 20), "Show Record Number: ");
}

TEST(ViewFile, TheFileIsOnlyRead) {
  // The test keeps a reference to the fault-injecting file system after handing ownership to
  // TestApp, so it can count the calls made through it afterwards.
  auto owned = std::make_unique<FaultyFileSystem>();
  FaultyFileSystem& fs = *owned;
  TestApp t(std::move(owned));
  const auto path = data_file(t, values_text(100));
  // The file is made read-only for the owner; TempDir gives its owner every permission back before
  // removing it.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  view(t, form(3) + "<PgDn><PgUp><F10>30<F10><Home>");
  // 100 values at three fields a record make 34 records, the last holding only one value (33 * 3 +
  // 1).
  EXPECT_EQ(trimmed_row(t.console, 23), "Records 1 to 16 of 34   The last record is incomplete");
  for (FileOp op : {FileOp::write, FileOp::sync, FileOp::hold, FileOp::create_unnamed,
                    FileOp::create_new, FileOp::link, FileOp::rename, FileOp::remove,
                    FileOp::set_attributes, FileOp::open_write, FileOp::truncate}) {
    EXPECT_EQ(fs.calls(op), 0) << static_cast<int>(op);
  }
  // All the paging, the record number and Home use the one open for reading.
  EXPECT_EQ(fs.calls(FileOp::open_read), 1);
  EXPECT_EQ(file_text(path), values_text(100));
}

// The row of each record on the page shown in the reverse colours: the records found.
std::vector<int> marked_rows(const MemoryConsole& console) {
  std::vector<int> rows;
  // Rows 6 to 21 are the 16 record rows; column 11 holds the last digit of each record number.
  for (int row = 6; row <= 21; ++row) {
    if (console.cell(row, 11).colours == Colours::Reverse) rows.push_back(row);
  }
  return rows;
}

// A record found is marked on row 6 + (record - first record of the page). Record 25, on the page
// from 17, is on row 14. With the range 30 to 20, which is searched as 20 to 30, three F2s find
// records 20, 21 and 22, and 22 is on row 11.
TEST(ViewFile, FindShowsThePageOfTheNextRecordHoldingTheValueMarked) {
  const struct {
    const char* keys;
    const char* first_row;
    std::vector<int> marked;
    const char* status;
    int beeps;
  } table[] = {
      {"<F2>25<F10><Wait>", "         17", {14}, "Records 17 to 32 of 40", 0},
      // compared as numbers
      {"<F2>25.00<F10><Wait>", "         17", {14}, "Records 17 to 32 of 40", 0},
      {"<F2>2.5e1<F10><Wait>", "         17", {14}, "Records 17 to 32 of 40", 0},
      // F2 again: the next; a range; "*" for no limit; a range typed high to low
      {"<F2>25<Enter>*<F10><Wait><F2><Wait>", "         17", {15}, "Records 17 to 32 of 40", 0},
      {"<F2>30<Enter>20<F10><Wait><F2><Wait><F2><Wait>",
       "         17",
       {11},
       "Records 17 to 32 of 40",
       0},
      {"<F2><Enter>3<F10><Wait><F2><Wait>", "          1", {7}, "Records 1 to 16 of 40", 0},
      // from the page shown on
      {"<PgDn><PgDn><F2><Enter>3<F10><Wait>",
       "         33",
       {},
       "Not found from record 33 to the end",
       1},
      // at the end: said, a beep, the page as it was, and F2 asks again
      {"<F2>39<Enter>45<F10><Wait><F2><Wait><F2><Wait>",
       "         33",
       {},
       "No more found after record 40",
       1},
      {"<F2>99<F10><Wait>", "          1", {}, "Not found from record 1 to the end", 1},
      {"<F2>99<F10><Wait><F2>", "          1", {}, "Find ", 1},
      // a page key leaves the record found
      {"<F2>20<F10><Wait><PgUp>", "          1", {}, "Records 1 to 16 of 40", 0},
      // F10 with nothing typed goes back to the page
      {"<F2><F10>", "          1", {}, "Records 1 to 16", 0},
      {"<PgDn><F2>5<Del><F10>", "         17", {}, "Records 17 to 32", 0},
      // what is no number, and a field the records do not have, beep in their field
      {"<F2>x<F10>", "          1", {}, "Find x", 1},
      {"<F2>1-2<F10>", "          1", {}, "Find 1-2", 1},
      {"<F2>5<Enter><Enter>2<F10>", "          1", {}, "Find 5", 1},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.keys);
    TestApp t;
    data_file(t, values_text(40));
    const Viewed run = view(t, form(1) + row.keys);
    EXPECT_EQ(run.ending, Ending::WaitsForKey);
    EXPECT_EQ(trimmed_row(t.console, 6).substr(0, 11), row.first_row);
    EXPECT_EQ(marked_rows(t.console), row.marked);
    EXPECT_TRUE(trimmed_row(t.console, 23).starts_with(row.status)) << trimmed_row(t.console, 23);
    EXPECT_EQ(t.console.beeps(), row.beeps);
  }
}

// Eight values at two fields a record give (1, 5), (-0, 7), (3, -5) and (1.5, 2) on rows 6 to 9. A
// field number limits the find to that field, so -5 is found in field 2 but not in field 1. The
// range 4 to * in field 2 finds 5 first, then 7 on row 7.
TEST(ViewFile, FindInOneFieldOrAny) {
  const struct {
    const char* keys;
    std::vector<int> marked;
  } table[] = {
      {"<F2>0<F10><Wait>", {7}},  // -0 is 0
      {"<F2>-0<F10><Wait>", {7}},
      {"<F2>1.50<F10><Wait>", {9}},
      {"<F2>-5<F10><Wait>", {8}},
      {"<F2>-5<Enter><Enter>1<F10><Wait>", {}},
      {"<F2>5<Enter><Enter>2<F10><Wait>", {6}},
      {"<F2>5<Enter><Enter>1<F10><Wait>", {}},
      {"<F2>4<Enter>*<Enter>2<F10><Wait><F2><Wait>", {7}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.keys);
    TestApp t;
    data_file(t, " 1\r\n 5\r\n-0\r\n 7\r\n 3\r\n-5\r\n 1.5\r\n 2\r\n");
    view(t, form(2) + row.keys);
    EXPECT_EQ(marked_rows(t.console), row.marked);
  }
  // The prompt and its help line.
  TestApp t;
  data_file(t, values_text(3));
  view(t, form(1) + "<F2>1<Enter>*");
  EXPECT_EQ(trimmed_row(t.console, 23),
            "Find 1                 to *                  Field    (blank: any)");
  // The from field runs to column 22, with the normal colours from column 23, and the field number
  // is reverse at column 52.
  EXPECT_EQ(t.console.cell(23, 6).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(23, 22).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(23, 23).colours, Colours::Normal);
  EXPECT_EQ(t.console.cell(23, 52).colours, Colours::Reverse);
  EXPECT_EQ(trimmed_row(t.console, 24),
            " <Enter> Next Field  <Del> Clear  <End> Recycle  <F10> Find    * = no limit");
}

constexpr const char* kShapeHelp =
    " <1>-<2> Field  <F3> Figures  <F4> Chart  <F5> Histogram  Any other key: Page";

TEST(ViewFile, FiguresOfEachField) {
  TestApp t;
  data_file(t, " 1.5\r\n-2\r\n 0\r\n 99999\r\n-0.125\r\n");
  const Viewed run = view(t, form(2) + "<F3><Wait>x");
  ASSERT_GE(run.screens.size(), 2u);
  // Field 1 holds 1.5, 0 and -0.125, and field 2 holds -2 and 99999, since the third record is
  // incomplete. The standard deviation divides by n - 1: for field 2, the difference of 100001
  // over the square root of 2 gives 70711.385.
  EXPECT_EQ(run.screens[run.screens.size() - 2],
            "C:\\DATA\\SALES.DAT\n"
            "-----------------\n"
            "\n"
            "Figures                              Field 1                  Field 2\n"
            "-------                              -------                  -------\n"
            "Values                                     3                        2\n"
            "Smallest                              -0.125                       -2\n"
            "  first in record                          3                        1\n"
            "Largest                                  1.5                    99999\n"
            "  first in record                          1                        2\n"
            "Sum                                    1.375                    99997\n"
            "Mean                      0.4583333333333333                  49998.5\n"
            "Standard deviation        0.9042722672587794        70711.38522543594\n"
            "\n\n\n\n\n\n\n\n\n"
            "Of records 1 to 3   The last record is incomplete\n" +
                std::string(kShapeHelp));
  EXPECT_EQ(t.console.cell(23, 20).colours, Colours::Bright);
  // Any other key: the page again.
  EXPECT_TRUE(run.screens.back().find("\n     Record ") != std::string::npos);
  EXPECT_EQ(trimmed_row(t.console, 24), kViewHelp);

  // Wider than a column of five: fewer digits, as on the page; a sum beyond the largest
  // number is said in words; one value has no spread.
  TestApp wide;
  // Two records of five fields: field 1 sums 1e308 twice and overflows. Field 3 holds 0.1 and 0.2,
  // with a deviation of 0.0707, and field 4 holds 1 and 3, with a deviation of the square root of
  // 2.
  data_file(wide, "1e308 1e308 0.1 1 2 1e308 1e308 0.2 3 4\r\n");
  view(wide, form(5) + "<F3><Wait>");
  EXPECT_EQ(trimmed_row(wide.console, 11),
            "Sum                   overflows   overflows         0.3           4           6");
  EXPECT_EQ(trimmed_row(wide.console, 13),
            "Standard deviation            0           0  0.07071068  1.41421356  1.41421356");
}

TEST(ViewFile, ChartAndHistogramOfAField) {
  TestApp t;
  data_file(t, " 1\r\n 10\r\n 2\r\n 20\r\n 3\r\n 30\r\n 4\r\n 40\r\n 5\r\n 50\r\n");
  // The keys give the chart of field 1, the page, the histogram, the page, the chart, the chart of
  // field 2 (after pressing 2), and the page. Field 1 holds 1 to 5, and field 2 holds 10 to 50.
  const Viewed run = view(t, form(2) + "<F4><Wait>x<F5><Wait>x<F4><Wait>2<Wait>x");
  ASSERT_GE(run.screens.size(), 5u);
  const auto shape = [](const char* title, const std::vector<std::string>& rows, const char* zero,
                        const char* under, const char* note) {
    std::string screen = std::string("C:\\DATA\\SALES.DAT\n-----------------\n") + title + "\n";
    for (const auto& row : rows) screen += row + "\n";
    return screen + zero + " +" + std::string(68, '-') + "\n" + under + "\n" + note + "\n" +
           "Of records 1 to 5\n" + kShapeHelp;
  };
  // The values 1 to 5 over 16 rows: each a dash on its level, the scale beside them.
  std::vector<std::string> chart(16, "           |");
  chart[0] = "         5 |    -";
  chart[3] += "   -";
  chart[7] += "  -";
  chart[11] += " -";
  chart[15] = "         1 |-";
  const auto size = run.screens.size();
  // The screens waited on: the chart, the page, the histogram, the page, the chart, the
  // chart of field 2, the page.
  EXPECT_EQ(run.screens[size - 7],
            shape("Field 1 over the records: each column from its smallest value to its largest",
                  chart, "          ", "            1   5", "Each column stands for one record"));
  // One value in each of five ranges of 68, the tallest count on the scale.
  std::vector<std::string> bars(16, "           |" + std::string(68, ' '));
  // The range from 1 to 5 is split into 68 columns of 4 / 68 = 0.0588 each. A value v goes to
  // column (v - 1) / width, which gives 0, 17, 34, 51 and 68; the last is drawn in column 67.
  // Every column holds one value, so each bar fills the 16 rows.
  for (auto& row : bars) {
    for (int column : {0, 17, 34, 51, 67}) row[static_cast<std::size_t>(12 + column)] = '#';
  }
  bars[0].replace(0, 10, "         1");
  EXPECT_EQ(
      run.screens[size - 5],
      shape("Field 1: how many values lie in each range", bars, "         0",
            "            1                                                                  5",
            "Each column counts the values in a range 0.058823529411764705 wide"));
  // For field 2, the title starts at offset 36 of the screen, and 50, its largest value, heads the
  // scale.
  EXPECT_EQ(run.screens[size - 2].substr(0, 60).find("Field 2 over the records"), 36u);
  EXPECT_TRUE(run.screens[size - 2].find("        50 |    -\n") != std::string::npos);
  // F4 again turns the chart into the histogram, and back.
  TestApp again;
  data_file(again, " 1\r\n 10\r\n 2\r\n 20\r\n");
  const Viewed toggled = view(again, form(2) + "<F4><Wait><F4><Wait><F4><Wait>");
  ASSERT_GE(toggled.screens.size(), 3u);
  const auto last = toggled.screens.size() - 1;
  EXPECT_NE(toggled.screens[last - 2].find("Field 1 over the records"), std::string::npos);
  EXPECT_NE(toggled.screens[last - 1].find("Field 1: how many values lie"), std::string::npos);
  EXPECT_NE(toggled.screens[last].find("Field 1 over the records"), std::string::npos);
}

TEST(ViewFile, FineCharactersWhereTheTerminalShowsThem) {
  TestApp t;
  t.console.set_fine_characters(true);
  data_file(t, values_text(5));
  view(t, form(1) + "<F4><Wait>");
  // Two records a cell, four levels a row: record 1 at the bottom, record 2 a quarter up.
  EXPECT_EQ(t.console.text(19, 12, 3), "|⡀ ");
  EXPECT_EQ(t.console.text(15, 13, 1), "⢀");
  EXPECT_EQ(trimmed_row(t.console, 22), "Each column of dots stands for one record");
  TestApp bars;
  bars.console.set_fine_characters(true);
  data_file(bars, values_text(5));
  view(bars, form(1) + "<F5><Wait>");
  EXPECT_EQ(bars.console.text(4, 13, 1), "█");
}

TEST(ViewFile, WorkThroughTheFileStopsAtAnyKey) {
  // Each key starts work over all 40,000 records. The key that follows stops the work and is
  // itself dropped, leaving the first page unmarked, with no beep; the count still reaches 40,000.
  for (const char* keys :
       {"<F3>x", "<F4><PgDn>", "<F5><End>", "<F2>40000<F10>x", "<F9>x", "<F10>39000<F10>x"}) {
    SCOPED_TRACE(keys);
    TestApp t;
    data_file(t, values_text(40000));
    const Viewed run = view(t, form(1) + keys);
    EXPECT_EQ(run.ending, Ending::WaitsForKey);
    // Back on the first page, as it was, the key dropped; the count goes on between keys.
    EXPECT_EQ(trimmed_row(t.console, 6), "          1                        1");
    EXPECT_EQ(trimmed_row(t.console, 23), "Records 1 to 16 of 40,000");
    EXPECT_EQ(marked_rows(t.console), std::vector<int>{});
    EXPECT_EQ(trimmed_row(t.console, 24), kViewHelp);
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
    EXPECT_EQ(t.console.beeps(), 0);
  }
  // Let run, the same keys finish.
  TestApp t;
  data_file(t, values_text(40000));
  // Left to finish, the find reaches record 40,000, the last row of the last page.
  view(t, form(1) + "<F2>40000<F10><Wait>");
  EXPECT_EQ(trimmed_row(t.console, 23), "Records 39,985 to 40,000 of 40,000");
  EXPECT_EQ(marked_rows(t.console), std::vector<int>{21});
}

TEST(ViewFile, LastPageAndRecordsPastNineThousand) {
  const struct {
    const char* keys;
    const char* first_row;
    const char* status;
    int beeps;
  } table[] = {
      {"<F9><Wait>", "     19,985", "Records 19,985 to 20,000 of 20,000", 0},
      {"<F9><Wait><PgUp>", "     19,969", "Records 19,969 to 19,984 of 20,000", 0},
      {"<F9><Wait><Home>", "          1", "Records 1 to 16 of 20,000", 0},
      {"<F10>15000<F10><Wait>", "     14,993", "Records 14,993 to 15,008 of 20,000", 0},
      {"<F10>20001<F10><Wait><Del><F10><Wait>", "          1", "Records 1 to 16 of 20,000", 1},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.keys);
    TestApp t;
    data_file(t, values_text(20000));
    view(t, form(1) + row.keys);
    EXPECT_EQ(trimmed_row(t.console, 6).substr(0, 11), row.first_row);
    EXPECT_EQ(trimmed_row(t.console, 23), row.status);
    EXPECT_EQ(t.console.beeps(), row.beeps);
  }
  // Once counted, the field is as wide as the count: 20,000 takes five digits.
  TestApp t;
  data_file(t, values_text(20000));
  // After the wait, the count is known, so the field takes five digits: of 123456, the 6 is
  // dropped, and the number is shown as 12,345 in columns 21 to 26.
  view(t, form(1) + "<Wait><F10>123456");
  EXPECT_EQ(t.console.row_text(23).substr(0, 27), "Show Record Number: 12,345 ");
  EXPECT_EQ(t.console.cell(23, 26).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(23, 27).colours, Colours::Normal);
}

TEST(ViewFile, AFileWrittenToBeforeAFindOrTheFiguresIsTheDiskError) {
  for (const char* keys : {"<F2>5<F10>", "<F3>", "<F4>", "<F5>", "<F9>"}) {
    SCOPED_TRACE(keys);
    TestApp t;
    const auto path = data_file(t, values_text(100));
    // Written to while the page is shown.
    t.console.on_wait([&](const MemoryConsole& c) {
      // The file is cut only while the first page is shown. Each key in the list then reads the
      // file again, finds it changed and throws DiskError.
      if (c.row_text(23).starts_with("Records 1 to 16")) std::filesystem::resize_file(path, 20);
    });
    script(t.console, form(1) + "<Wait>" + keys);
    EXPECT_THROW(view_program(t.app), DiskError);
  }
}

}  // namespace
}  // namespace korvanel
