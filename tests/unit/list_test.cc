/*
 * Drives the list program with scripted keys on a memory console and checks the screens it shows,
 * the listing it writes beside the data file, and what lp is given to print. run records the
 * screen at every key wait through the console's wait hook, then turns how the program stopped
 * into an Ending: a restart, a disk error, or the script running out while a key is awaited. Each
 * test builds a fresh TestApp and a StandInSpooler before running, and data_file puts the data
 * under the app directory's DATA folder, which the keys name as C:\DATA.
 */
#include "list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "messages.h"
#include "program.h"
#include "stand_in_spooler.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

using testing::file_text;
using testing::script;
using testing::StandInSpooler;
using testing::TestApp;
using testing::write_file;
using Lpstat = StandInSpooler::Lpstat;
using Lp = StandInSpooler::Lp;

// The form once kFilled is typed: the name padded to eight characters before the dot, and 2
// fields.
constexpr std::string_view kFilledForm =
    "LIST FILE\n"
    "---------\n"
    "\n\n\n"
    "Drive and Directory: C:\\DATA                     (ex: C:\\DATA)\n"
    "\n\n\n"
    "File Name: SALES   .DAT\n"
    "\n\n"
    "Fields per Record: 2  (maximum of 5)\n"
    "\n\n\n\n\n\n\n\n\n\n"
    " <Enter> Next Field      <Del> Clear Field     <End> Recycle     <F10> Continue";

// The box overwrites the form from column 25 on, so the Fields per Record row is cut to "(m" at
// the box's edge.
constexpr std::string_view kWorkingOverForm =
    "LIST FILE\n"
    "---------\n"
    "\n\n\n"
    "Drive and Directory: C:\\DATA                     (ex: C:\\DATA)\n"
    "\n\n"
    "                        ╔════════════════════════════╗\n"
    "File Name: SALES   .DAT ║                            ║\n"
    "                        ║    CREATING LISTING FILE   ║\n"
    "                        ║                            ║\n"
    "Fields per Record: 2  (m║     (RECORD BY RECORD)     ║\n"
    "                        ║                            ║\n"
    "                        ╚════════════════════════════╝";

// <Name> stands for a key and other characters are typed as they are; these keys fill all three
// fields and leave the program waiting in the last one.
constexpr std::string_view kFilled = "C<Enter>C:\\DATA<Enter>SALES.DAT<Enter>2";

// WaitsForKey is kept when no exception ends the run, that is when the scripted keys run out.
enum class Ending { Restart, DiskError, WaitsForKey };

struct Outcome {
  Ending ending;
  std::vector<std::string> screens;  // at every key wait
};

Outcome run(TestApp& t, std::string_view keys) {
  // The hook also fires at the wait where the script has no key left, so the last screen recorded
  // is the one that wait showed.
  Outcome result{Ending::WaitsForKey, {}};
  t.console.on_wait([&](const MemoryConsole& c) { result.screens.push_back(c.screen()); });
  script(t.console, keys);
  try {
    // PrintSpooler is built with a one-second duration; with Lp::Hangs the result row reports that
    // the spooler did not answer.
    list_program(t.app, PrintSpooler(std::chrono::milliseconds(1000)));
  } catch (const ProgramRestart&) {
    result.ending = Ending::Restart;
  } catch (const DiskError&) {
    result.ending = Ending::DiskError;
  } catch (const MemoryConsole::ScriptEnded&) {
  }
  return result;
}

fs::path data_file(TestApp& t, std::string_view text, std::string_view name = "SALES.DAT") {
  const fs::path path = t.dir.path() / "DATA" / name;
  write_file(path, text);
  return path;
}

// Six empty rows, the listing's path on row 7, row_8 for the printing outcome (empty when nothing
// was sent), then rows 9 to 23 empty and PRESS ANY KEY on row 24.
std::string result_screen(std::string_view row_8) {
  std::string screen =
      "\n\n\n\n\n\n"
      "        LISTING CREATED: C:\\DATA\\SALES.LST\n";
  screen += row_8;
  return screen + "\n" + std::string(15, '\n') + "         PRESS ANY KEY";
}

TEST(List, IntroductionAndForm) {
  TestApp t;
  StandInSpooler spooler(Lpstat::Missing, Lp::Missing);
  const Outcome r = run(t, std::string(kFilled));
  ASSERT_EQ(r.ending, Ending::WaitsForKey);
  ASSERT_GE(r.screens.size(), 2u);
  EXPECT_EQ(r.screens[0], testing::kListIntroduction);
  EXPECT_EQ(t.console.screen(), kFilledForm);
  // The one cell of Fields per Record is full: the block cursor stands right of it.
  EXPECT_EQ(t.console.cursor_row(), 13);
  // Rows and columns count from 1: the digit is at column 20, after the 19 characters of "Fields
  // per Record: ".
  EXPECT_EQ(t.console.cursor_column(), 21);
  EXPECT_EQ(t.console.beeps(), 0);
}

TEST(List, WritesTheListingAndSaysWhereItWent) {
  const struct Case {
    const char* what;
    Lpstat lpstat;
    Lp lp;
    const char* row_8;
  } table[] = {
      {"no spooler", Lpstat::Missing, Lp::Missing, ""},
      {"no default destination", Lpstat::NoDefault, Lp::Prints, ""},
      {"printed", Lpstat::Default, Lp::Prints, "        SENT TO PRINTER: office"},
      {"lp fails", Lpstat::Default, Lp::Fails,
       "        NOT PRINTED: lp: The printer or class does not exist."},
      {"lp hangs", Lpstat::Default, Lp::Hangs,
       "        NOT PRINTED: THE PRINT SPOOLER DID NOT ANSWER"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    TestApp t;
    StandInSpooler spooler(c.lpstat, c.lp);
    // Four values in 2 fields are 2 records, so the listing's last line is record 2 with values 3
    // and 4.
    const fs::path data = data_file(t, " 1\r\n 2\r\n 3\r\n 4\r\n");
    const Outcome r = run(t, std::string(kFilled) + "<F10>k");
    ASSERT_EQ(r.ending, Ending::Restart);
    EXPECT_EQ(r.screens.back(), result_screen(c.row_8));
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
    EXPECT_EQ(t.console.beeps(), 0);
    EXPECT_EQ(file_text(data), " 1\r\n 2\r\n 3\r\n 4\r\n");
    const std::string listing = file_text(data.parent_path() / "SALES.LST");
    EXPECT_TRUE(listing.starts_with("C:\\DATA\\SALES.DAT ")) << listing;
    EXPECT_NE(listing.find("\n2 RECORDS OF 2 FIELDS "), std::string::npos) << listing;
    EXPECT_TRUE(listing.ends_with("\n     2        3        4\n")) << listing;
    // Only with a default destination and an lp that prints is the listing expected to reach lp
    // byte for byte.
    if (c.lp == Lp::Prints && c.lpstat == Lpstat::Default) {
      EXPECT_EQ(spooler.written("lp.file"), listing);
    }
  }
}

// A data file with the extension LST is refused as back-up refuses BAK: one beep, the
// message on row 24, a key, and editing back in File Name with the entries kept.
TEST(List, RefusesADataFileWithTheExtensionLst) {
  // Mixed cases as well: the extension is refused whatever the letter case.
  for (const char* extension : {"LST", "lst", "Lst", "lsT"}) {
    SCOPED_TRACE(extension);
    TestApp t;
    StandInSpooler spooler(Lpstat::Missing, Lp::Missing);
    const std::string name = std::string("SALES.") + extension;
    const fs::path data = data_file(t, " 1\r\n 2\r\n", name);
    const fs::path directory = data.parent_path();
    // One field makes the two values two whole records, so the refusal comes from the extension
    // alone.
    const Outcome r = run(t, "C<Enter>C:\\DATA<Enter>" + name + "<Enter>1<F10>k");
    ASSERT_EQ(r.ending, Ending::WaitsForKey);
    EXPECT_EQ(t.console.beeps(), 1);
    // At the key wait: the message in place of the help line, over the whole form.
    std::string refused =
        "LIST FILE\n---------\n\n\n\n"
        "Drive and Directory: C:\\DATA                     (ex: C:\\DATA)\n"
        "\n\n\n"
        "File Name: SALES   ." +
        std::string(extension) +
        "\n"
        "\n\n"
        "Fields per Record: 1  (maximum of 5)\n"
        "\n\n\n\n\n\n\n\n\n\n"
        "   You may not list a file with a .LST extension!               PRESS ANY KEY";
    ASSERT_GE(r.screens.size(), 2u);
    // The last screen is the wait after k, so the refusal is the one before it.
    EXPECT_EQ(r.screens[r.screens.size() - 2], refused);
    // After the key: the form's help line, the typing cursor at the start of File Name.
    EXPECT_EQ(t.console.row_text(24), messages::kFormHelp);
    EXPECT_EQ(t.console.cursor_row(), 10);
    EXPECT_EQ(t.console.cursor_column(), 19);
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Typing);
    // Twelve characters from column 12 of row 10: the eight-wide name, the dot and the extension
    // as typed.
    EXPECT_EQ(t.console.text(10, 12, 12), "SALES   ." + std::string(extension));
    EXPECT_EQ(file_text(data), " 1\r\n 2\r\n");
    // Only the data file is in the directory: neither a listing nor any other file was made.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);
  }
}

TEST(List, AnotherNameAfterTheRefusalIsListed) {
  TestApp t;
  StandInSpooler spooler(Lpstat::Missing, Lp::Missing);
  data_file(t, " 1\r\n 2\r\n");
  // After the refusal's k, editing resumes in File Name with the entries kept, so typing the new
  // name and F10 lists it.
  const Outcome r = run(t, "C<Enter>C:\\DATA<Enter>SALES.LST<Enter>1<F10>kSALES.DAT<F10>k");
  ASSERT_EQ(r.ending, Ending::Restart);
  EXPECT_EQ(r.screens.back(), result_screen(""));
  // The listing of SALES.DAT is named SALES.LST, so the name first refused now exists as its
  // listing.
  EXPECT_TRUE(fs::exists(t.dir.path() / "DATA" / "SALES.LST"));
}

// A file that cannot be listed: the disk error comes while the working box stands over
// the form; nothing is written and an earlier listing is kept.
TEST(List, AFileThatCannotBeListedIsTheDiskError) {
  TestApp t;
  StandInSpooler spooler(Lpstat::Missing, Lp::Missing);
  // Three values in two fields do not divide into records, which is what makes the listing fail.
  const fs::path data = data_file(t, " 1\r\n 2\r\n 3\r\n");
  write_file(data.parent_path() / "SALES.LST", "an earlier listing\n");
  const Outcome r = run(t, std::string(kFilled) + "<F10>");
  ASSERT_EQ(r.ending, Ending::DiskError);
  EXPECT_EQ(t.console.screen(), std::string(kWorkingOverForm));
  // The help row stays blank while the working box is up.
  EXPECT_EQ(t.console.row_text(24), messages::kBlankHelp);
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
  EXPECT_EQ(file_text(data), " 1\r\n 2\r\n 3\r\n");
  EXPECT_EQ(file_text(data.parent_path() / "SALES.LST"), "an earlier listing\n");
}

TEST(List, AfterTheDiskErrorBoxAKeyBringsTheIntroductionBack) {
  TestApp t;
  StandInSpooler spooler(Lpstat::Missing, Lp::Missing);
  data_file(t, " 1\r\n 2\r\n 3\r\n");
  std::vector<std::string> screens;
  t.console.on_wait([&](const MemoryConsole& c) { screens.push_back(c.screen()); });
  script(t.console, std::string(kFilled) + "<F10>k");
  // Through run_program the disk error becomes the utility's disk error box; k brings the
  // introduction back, and the script ends at its next wait.
  EXPECT_THROW(run_program(t.app, {"print", messages::kUtilityPressAnyKey, list_program}),
               MemoryConsole::ScriptEnded);
  ASSERT_GE(screens.size(), 2u);
  EXPECT_EQ(screens[screens.size() - 2], testing::kUtilityDiskError);
  EXPECT_EQ(screens.back(), testing::kListIntroduction);
  EXPECT_EQ(t.console.beeps(), 2);
  // Back at the introduction, still no listing exists from the failed run.
  EXPECT_FALSE(fs::exists(t.dir.path() / "DATA" / "SALES.LST"));
}

}  // namespace
}  // namespace korvanel
