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

enum class Ending { Restart, DiskError, WaitsForKey, MainMenu };

struct Viewed {
  Ending ending;
  std::vector<std::string> screens;  // at every key wait
};

// The introduction screen, then the form with C:\DATA, the file name and the fields, then
// the keys.
std::string form(int fields, std::string_view name = "SALES.DAT") {
  return "C<Enter>C:\\DATA<Enter>" + std::string(name) + "<Enter>" + std::to_string(fields) +
         "<F10>";
}

Viewed view(TestApp& t, const std::string& keys) {
  Viewed run{Ending::WaitsForKey, {}};
  t.console.on_wait([&run](const MemoryConsole& c) { run.screens.push_back(c.screen()); });
  script(t.console, keys);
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
  const auto path = t.dir.path() / "DATA" / "SALES.DAT";
  write_file(path, text);
  return path;
}

// The values 1 to `count`, one to a line.
std::string values_text(int count) {
  std::string text;
  for (int v = 1; v <= count; ++v) text += " " + std::to_string(v) + "\r\n";
  return text;
}

std::string trimmed_row(const MemoryConsole& console, int row) {
  std::string text = console.row_text(row);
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
    "  <PgDn> Next   <PgUp> Previous   <Home> First   <F10> Record   <End> Recycle";

TEST(ViewFile, IntroductionAndForm) {
  TestApp t;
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
  EXPECT_EQ(back.console.screen(), "\n\n\n\n\n\n\n                                Please wait");

  TestApp recycled;
  EXPECT_EQ(view(recycled, "C<Enter>C:\\DATA<End>").ending, Ending::Restart);
}

TEST(ViewFile, FirstPageShowsTheRecordsUnderTheirHeadings) {
  TestApp t;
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
            "          2                        0                    1e+06\n"
            "          3                   -0.125                  3.14159\n"
            "          4                        7                        8\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n\n"
            "Records 1 to 4 of 4\n" +
                std::string(kViewHelp));
  EXPECT_EQ(t.console.cell(24, 1).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(24, 80).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(6, 11).colours, Colours::Normal);
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
  EXPECT_EQ(t.console.beeps(), 0);
  EXPECT_EQ(file_text(path), " 1.5\r\n-2\r\n 0\r\n 1000000\r\n-0.125\r\n 3.14159\r\n 7\r\n 8\r\n");
}

TEST(ViewFile, ValuesTooWideForTheirColumnAreShownShorterNeverCut) {
  TestApp t;
  data_file(t,
            "123456789012.345 -2.2250738585072014e-308 0.30000000000000004 -99999999999 "
            "-123456789012.5\r\n");
  view(t, form(5));
  EXPECT_EQ(trimmed_row(t.console, 4),
            "     Record      Field 1      Field 2      Field 3      Field 4      Field 5");
  EXPECT_EQ(trimmed_row(t.console, 6),
            "          1  1.23457e+11 -2.2251e-308          0.3 -99999999999 -1.23457e+11");
}

TEST(ViewFile, PagingKeys) {
  constexpr const char* kRecord1 = "          1                        1";
  constexpr const char* kRecord17 = "         17                       17";
  constexpr const char* kRecord33 = "         33                       33";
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

  for (const char* keys : {"<End>", "<F10><End>", "<F10>12<End>"}) {
    TestApp recycled;
    data_file(recycled, values_text(40));
    EXPECT_EQ(view(recycled, form(1) + keys).ending, Ending::Restart) << keys;
  }
}

TEST(ViewFile, RecordFarIntoALargeFile) {
  TestApp t;
  data_file(t, values_text(20000));
  view(t, form(1) + "<F10>9999<F10>");
  EXPECT_EQ(trimmed_row(t.console, 6), "      9,985                     9985");
  EXPECT_EQ(trimmed_row(t.console, 21), "     10,000                    10000");
  EXPECT_EQ(trimmed_row(t.console, 23), "Records 9,985 to 10,000 of 20,000");
}

TEST(ViewFile, FileThatDoesNotDivideShowsItsLastRecordIncomplete) {
  TestApp t;
  data_file(t, values_text(5));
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
  EXPECT_EQ(t.console.cell(23, 1).colours, Colours::Normal);
  EXPECT_EQ(t.console.cell(23, 23).colours, Colours::Bright);
}

TEST(ViewFile, EmptyFileHoldsNoRecords) {
  TestApp t;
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
    EXPECT_EQ(file_text(path), row.text);
  }

  // Found by the count ahead, it does not end the view before its page is shown.
  TestApp t;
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
    std::filesystem::create_directories(t.dir.path() / "DATA");
    const Viewed run =
        view(t, std::string("C<Enter>") + row.directory + "<Enter>" +
                    (std::string_view(row.what) == "a directory" ? "DATA" : "SALES.DAT") +
                    "<Enter>1<F10>");
    EXPECT_EQ(run.ending, Ending::DiskError);
  }

  // Through the program's loop: the utilities' disk error box, then the introduction.
  TestApp t;
  script(t.console, form(1) + "k");
  EXPECT_THROW(run_program(t.app, {"display", messages::kListingPressAnyKey, view_program}),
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
    if (c.keys_left() == 2) std::filesystem::resize_file(path, 20);
  });
  script(t.console, form(1) + "<PgDn><F10>50<F10>");
  EXPECT_THROW(view_program(t.app), DiskError);
  EXPECT_EQ(t.console.row_text(23).substr(0, 20), "Show Record Number: ");
}

TEST(ViewFile, TheFileIsOnlyRead) {
  auto owned = std::make_unique<FaultyFileSystem>();
  FaultyFileSystem& fs = *owned;
  TestApp t(std::move(owned));
  const auto path = data_file(t, values_text(100));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  view(t, form(3) + "<PgDn><PgUp><F10>30<F10><Home>");
  EXPECT_EQ(trimmed_row(t.console, 23), "Records 1 to 16 of 34   The last record is incomplete");
  for (FileOp op : {FileOp::write, FileOp::sync, FileOp::hold, FileOp::create_unnamed,
                    FileOp::create_new, FileOp::link, FileOp::rename, FileOp::remove,
                    FileOp::set_attributes, FileOp::rename_no_replace}) {
    EXPECT_EQ(fs.calls(op), 0) << static_cast<int>(op);
  }
  EXPECT_EQ(fs.calls(FileOp::open_read), 1);
  EXPECT_EQ(file_text(path), values_text(100));
}

}  // namespace
}  // namespace korvanel
