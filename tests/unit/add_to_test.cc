/*
 * Drives the Add To task and the field-names screen with scripted keys over a TestApp, then checks
 * the data file, the screens and the console state. run_add_to records the screen at each key
 * wait, expects the task to end by throwing ProgramRestart and expects every scripted key to be
 * used. kForm fills the opening form, so most tests go on with three field names and then records.
 * The cases cover appending, errors raised before any typing, cancelling, moving between records,
 * the record limit, and how the names screen treats its keys.
 */
#include "add_to.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "field_names_screen.h"
#include "file_spec_form.h"
#include "messages.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

using testing::file_text;
using testing::file_values;
using testing::write_file;

using testing::script;
using testing::TestApp;

// Runs Add To with the scripted keys; returns the screens seen at each key wait.
std::vector<std::string> run_add_to(TestApp& t, std::string_view keys) {
  std::vector<std::string> screens;
  // The hook runs at every key wait, so the last entry is the screen the task ended on.
  t.console.on_wait([&](const MemoryConsole& c) { screens.push_back(c.screen()); });
  script(t.console, keys);
  // A return or any other exception fails here, since add_to finishes by restarting the program.
  EXPECT_THROW(add_to(t.app), ProgramRestart);
  // A key left over means the task stopped reading earlier than the script expected.
  EXPECT_EQ(t.console.keys_left(), 0u);
  return screens;
}

// Directory C:\DATA, file SALES.DAT, three fields per record.
constexpr const char* kForm = "C:\\DATA<Enter>SALES.DAT<Enter>3<F10>";

TEST(AddTo, AppendsTheTypedRecordsAfterTheOldValues) {
  TestApp t;
  const auto file = t.dir.path() / "DATA" / "SALES.DAT";
  write_file(file, "1\r\n2.50\n  -3\r\n4\r\n5\r\n6\r\n");
  // Names A, B, C; record 1 is 7, -8.5, .25; record 2 is 10, 11, 12 and Ins adds it; F10 in the
  // ready box writes, and k answers the result box.
  const auto screens = run_add_to(t, std::string(kForm) +
                                         "A<Enter>B<Enter>C<F10>"
                                         "7<Enter>-8.5<Enter>.25<F10>"
                                         "10<Enter>11<Enter>12<Ins><F10>k");
  EXPECT_EQ(file_values(file),
            (std::vector<double>{1, 2.5, -3, 4, 5, 6, 7, -8.5, 0.25, 10, 11, 12}));
  // Old values come back rewritten rather than copied: 1 gets a leading space, 2.50 becomes "
  // 2.5", and each ends in CRLF.
  EXPECT_EQ(file_text(file).substr(0, 12), " 1\r\n 2.5\r\n-3");
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "DATA" / "DUMMY.DAT"));
  EXPECT_EQ(screens.back(),
            "\n\n\n\n\n\n        ADDITION MADE TO C:\\DATA\\SALES.DAT\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
            "         PRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
}

TEST(AddTo, MissingDataFileIsReportedBeforeAnythingIsTyped) {
  // A missing file, a missing directory, a drive other than C:, and a name that is a directory.
  for (const char* form :
       {"C:\\DATA<Enter>NONE.DAT<Enter>1<F10>", "C:\\NODIR<Enter>SALES.DAT<Enter>1<F10>",
        "A:<Enter>SALES.DAT<Enter>1<F10>", "C:\\DATA<Enter>SUB<Enter>1<F10>"}) {
    TestApp t;
    write_file(t.dir.path() / "DATA" / "SALES.DAT", " 1\r\n");
    std::filesystem::create_directory(t.dir.path() / "DATA" / "SUB");
    script(t.console, form);
    // Streaming form names the failing case in the test output.
    EXPECT_THROW(add_to(t.app), DiskError) << form;
    EXPECT_EQ(t.console.keys_left(), 0u);
    EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "DATA" / "DUMMY.DAT"));
  }
}

TEST(AddTo, EndInTheReadyBoxWritesNothing) {
  TestApp t;
  const auto file = t.dir.path() / "DATA" / "SALES.DAT";
  write_file(file, "1.50\r\n");
  // Ins adds record 1, then <End> in the ready box leaves without writing.
  const auto screens = run_add_to(t, std::string(kForm) + "A<Enter>B<Enter>C<F10>7<Ins><End>");
  EXPECT_EQ(file_text(file), "1.50\r\n");
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "DATA" / "DUMMY.DAT"));
}

// A value that cannot be read (a word, values after a Ctrl+Z, which the copy would drop)
// is reported before anything is typed, not after, when the typed records would be lost.
TEST(AddTo, AValueThatCannotBeReadIsReportedBeforeAnythingIsTyped) {
  for (const std::string text :
       {" 1\r\n 2\r\n 3\r\n\x1A 4\r\n 5\r\n 6\r\n", " 1\r\n 2\r\nhello\r\n 3\r\n", "1.2.3\r\n"}) {
    TestApp t;
    const auto file = t.dir.path() / "DATA" / "SALES.DAT";
    write_file(file, text);
    script(t.console, std::string(kForm) + "A<Enter>B<Enter>C<F10>7<Enter>8<Enter>9<Ins><F10>");
    EXPECT_THROW(add_to(t.app), DiskError);
    // 13 is every key after kForm: six for the names and seven for the record, so the file was
    // read right after the form.
    EXPECT_EQ(t.console.keys_left(), 13u) << "no key after the form was read";
    EXPECT_EQ(file_text(file), text);
    // Only SALES.DAT is in the directory: no other file was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
  }
}

TEST(AddTo, InsOnAnUntouchedRecordAddsZerosToAnEmptyFile) {
  TestApp t;
  const auto file = t.dir.path() / "DATA" / "SALES.DAT";
  write_file(file, "");
  // Two records of three untouched fields give six zeros.
  run_add_to(t, std::string(kForm) + "A<Enter>B<Enter>C<F10><F10><Ins><F10>k");
  // F10 on record 1 made record 2 part of the set.
  EXPECT_EQ(file_values(file), std::vector<double>(6, 0.0));
}

TEST(AddTo, RecordScreenIsDrawnAfreshWithStoredValuesInTheNumberFormat) {
  TestApp t;
  write_file(t.dir.path() / "DATA" / "SALES.DAT", "");
  std::vector<std::string> screens;
  t.console.on_wait([&](const MemoryConsole& c) {
    // Only waits with a visible cursor are kept, which leaves out the boxes that hide it.
    if (c.cursor_shape() != CursorShape::Hidden) screens.push_back(c.screen());
  });
  // record 1: 1.50, then a lone minus; PgDn from record 2 shows record 1 again.
  script(t.console, std::string(kForm) + "Qty<Enter>B<Enter>C<F10>1.50<Enter>-<F10><PgDn>");
  // With no keys left the console throws ScriptEnded, so the last screen kept is record 1 again.
  EXPECT_THROW(add_to(t.app), MemoryConsole::ScriptEnded);
  // The stored 1.50 shows as 1.5 and the lone minus as 0.
  EXPECT_EQ(screens.back(),
            "\n"
            "ENTER NUMERIC DATA                                             Record: 1\n"
            "\n\n\n"
            "Qty          1.5\n"
            "\n"
            "B            0\n"
            "\n"
            "C            0\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n\n"
            "  <Enter> Next Field      <Del> Clear Field      <Ins> Add      <F10> Continue");
  // The record number is bright from column 64; column 63 is not.
  EXPECT_EQ(t.console.cell(2, 64).colours, Colours::Bright);
  EXPECT_EQ(t.console.cell(2, 63).colours, Colours::Normal);
  // The field being edited on row 6 is reverse video from column 13 through 29, ending before
  // column 30.
  EXPECT_EQ(t.console.cell(6, 13).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(6, 29).colours, Colours::Reverse);
  EXPECT_EQ(t.console.cell(6, 30).colours, Colours::Normal);
  // The cursor stands in that field, on row 6, column 28.
  EXPECT_EQ(t.console.cursor_row(), 6);
  EXPECT_EQ(t.console.cursor_column(), 28);
}

TEST(AddTo, NavigationBetweenRecordsKeepsWhatWasTyped) {
  TestApp t;
  const auto file = t.dir.path() / "DATA" / "ONE";
  write_file(file, "");
  // N = 1: five records, back to record 3, forward to 4 (holding 4), Ins, PgDn in the
  // box shows record 4 again, Ins, F10 writes all five.
  run_add_to(t,
             "C:\\DATA<Enter>ONE<Enter>1<F10>V<F10>"
             "1<F10>2<F10>3<F10>4<F10>5<PgDn><PgDn><F10><Ins><PgDn><Ins><F10>k");
  EXPECT_EQ(file_values(file), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(AddTo, PgDnOnRecordOneShowsRecordOneAgain) {
  TestApp t;
  const auto file = t.dir.path() / "DATA" / "ONE";
  write_file(file, " 9\r\n");
  // Both PgDn keys on record 1 show record 1 again with its 1 kept; Enter moves to field W for the
  // 2, and Ins adds the record after the old 9.
  run_add_to(t, "C:\\DATA<Enter>ONE<Enter>2<F10>V<Enter>W<F10>1<PgDn><PgDn><Enter>2<Ins><F10>k");
  EXPECT_EQ(file_values(file), (std::vector<double>{9, 1, 2}));
}

TEST(AddTo, RecordLimitStopsInputWithItsBoxAndWritesEveryRecord) {
  TestApp t;
  const auto file = t.dir.path() / "DATA" / "BIG.DAT";
  write_file(file, "");
  std::string keys = "C:\\DATA<Enter>BIG.DAT<Enter>5<F10>A<Enter>B<Enter>C<Enter>D<Enter>E<F10>";
  // Each record is 7, three empty fields, and -1.
  for (int r = 1; r <= 1994; ++r) keys += "7<Enter><Enter><Enter><Enter>-1<F10>";
  // limit box, key; ready box: PgDn shows the limit box again; key; F10 writes; key.
  keys += "k<PgDn>kk<F10>k";
  std::vector<std::string> boxes;
  t.console.on_wait([&](const MemoryConsole& c) {
    if (c.row_text(11).find("PROGRAM LIMIT") != std::string::npos &&
        c.row_text(24).find("PRESS ANY KEY") != std::string::npos) {
      boxes.push_back(c.screen());
    }
  });
  script(t.console, keys);
  EXPECT_THROW(add_to(t.app), ProgramRestart);
  // The limit box is seen twice: when the limit is reached and after PgDn from the ready box.
  EXPECT_EQ(boxes.size(), 2u);
  ASSERT_FALSE(boxes.empty());
  // The limit box stands over record 1994, which it does not clear.
  EXPECT_NE(boxes[0].find("Record: 1994"), std::string::npos);
  EXPECT_NE(boxes[0].find("║    PROGRAM LIMIT REACHED   ║"), std::string::npos);
  EXPECT_NE(boxes[0].find("║     NO MORE DATA INPUT!    ║"), std::string::npos);
  const auto values = file_values(file);
  // 1994 records of five fields give 9970 values, every record written.
  ASSERT_EQ(values.size(), 1994u * 5);
  for (size_t i = 0; i < values.size(); i += 5) {
    // Only the first and last field of each record are checked; the empty ones lie between.
    ASSERT_EQ(values[i], 7);
    ASSERT_EQ(values[i + 4], -1);
  }
}

TEST(AddTo, ReadyBoxAfterTheLimitBoxLeavesItsLowerRowsInSight) {
  TestApp t;
  write_file(t.dir.path() / "X", "");
  std::string keys = "C:<Enter>X<Enter>1<F10>V<F10>";
  // One untouched field per record; the k after the last F10 answers the limit box.
  for (int r = 1; r <= 1994; ++r) keys += "<F10>";
  keys += "k";
  script(t.console, keys);
  EXPECT_THROW(add_to(t.app), MemoryConsole::ScriptEnded);
  // The ready box ends on row 13, so rows 14 and 15 still show the lower edge of the limit box
  // beneath it.
  EXPECT_EQ(t.console.text(10, 25, 30), "║   READY TO WRITE TO DISK   ║");
  EXPECT_EQ(t.console.text(13, 25, 30), "╚════════════════════════════╝");
  EXPECT_EQ(t.console.text(14, 25, 30), "║                            ║");
  EXPECT_EQ(t.console.text(15, 25, 30), "╚════════════════════════════╝");
  EXPECT_EQ(t.console.row_text(24), messages::kReadyToWriteHelp);
}

TEST(FieldNamesScreen, ShowsOneFieldPerNameAndRefusesAnUnnamedOne) {
  TestApp t;
  std::vector<std::string> screens;
  t.console.on_wait([&](const MemoryConsole& c) { screens.push_back(c.screen()); });
  // field 3 empty: message, key, back in field 1; names keep what they held.
  script(t.console,
         "Qty<Enter>Price<Enter><F10>k"
         "<Enter><Enter> <F10>");
  // Three fields; the names come back in field order.
  const auto names = field_names_screen(t.app, kAddToHeading, 3);
  // A single space counts as a name, which ends the refusal.
  EXPECT_EQ(names, (std::vector<std::string>{"Qty", "Price", " "}));
  EXPECT_EQ(t.console.beeps(), 2);
  EXPECT_EQ(screens[0],
            "ADD TO FILE\n-----------\n\n\n"
            "Field 1 Name:\n\n\n"
            "Field 2 Name:\n\n\n"
            "Field 3 Name:\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n"
            "     <Enter> = Next Field       <Del> = Clear Field       <F10> = Continue");
  // The refusal replaces only the help line at the foot of the screen.
  const auto message = std::find_if(screens.begin(), screens.end(), [](const std::string& s) {
    return s.ends_with("        DATA FIELD NOT NAMED !                             PRESS ANY KEY");
  });
  ASSERT_NE(message, screens.end());
  // After the key the screen's own help line is back; nothing else changed.
  ASSERT_NE(message + 1, screens.end());
  const std::string& next = *(message + 1);
  EXPECT_EQ(next.substr(next.rfind('\n') + 1),
            "     <Enter> = Next Field       <Del> = Clear Field       <F10> = Continue");
  // Everything above the help line is the same as under the message, so the typed names were kept.
  EXPECT_EQ(next.substr(0, next.rfind('\n')), message->substr(0, message->rfind('\n')));
}

TEST(FieldNamesScreen, NameKeysAsTheKindSays) {
  struct Case {
    int fields;
    const char* keys;
    std::vector<std::string> names;
  } table[] = {
      {1, "AB<End>C<F10>", {"ABC"}},
      {1, "abcdefghijKL<F10>", {"abcdefghij"}},
      {1, "Old<Enter>X<F10>", {"X"}},
      {1, "Old<Enter><F10>", {"Old"}},
      {2, "A<Enter>BC<Enter><Enter>D<F10>", {"A", "D"}},
      {2, "A<Enter>B<Del><F10>k<Enter>E<F10>", {"A", "E"}},
      {1, "<Ins><PgDn>Z<F10>", {"Z"}},
  };
  for (const auto& row : table) {
    TestApp t;
    script(t.console, row.keys);
    EXPECT_EQ(field_names_screen(t.app, kAddToHeading, row.fields), row.names) << row.keys;
    EXPECT_EQ(t.console.keys_left(), 0u) << row.keys;
  }
}

}  // namespace
}  // namespace korvanel
