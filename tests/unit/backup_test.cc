// vorselt: the form, the refusal of a BAK file, the back-up value by value, and what
// every failure leaves (nothing changed, an earlier back-up kept).
#include "backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "failure_walk.h"
#include "faulty_file_system.h"
#include "messages.h"
#include "program_run.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

using testing::cells_not_in;
using testing::directory_contents;
using testing::expect_disk_error_changing_nothing;
using testing::FaultyFileSystem;
using testing::file_values;
using testing::FileOp;
using testing::ProgramRun;
using testing::run_scripted;
using testing::screen_of;
using testing::script;
using testing::TestApp;
using testing::write_file;
using Contents = std::map<std::string, std::string>;
using Values = std::vector<double>;

void make_files(TestApp& t, const Contents& files) {
  std::filesystem::create_directories(t.dir.path() / "DATA");
  for (const auto& [name, text] : files) write_file(t.dir.path() / "DATA" / name, text);
}

Contents data_contents(const TestApp& t) { return directory_contents(t.dir.path() / "DATA"); }

std::string backup_keys(std::string_view name, std::string_view directory = "C:\\DATA") {
  return "c<Enter>" + std::string(directory) + "<Enter>" + std::string(name) + "<F10>";
}

constexpr std::string_view kNoBak =
    "   You may not back-up a file with a .BAK extension!            PRESS ANY KEY   ";

// The main path: every value again, in this suite's number format, in <name>.BAK beside
// the data file, which is only read.
TEST(Backup, WritesEveryValueToTheBakFile) {
  const struct Case {
    const char* what;
    Contents before;
    std::string keys;
    const char* backup;  // its name on disk
    std::string written;
    const char* result;
  } table[] = {
      {"a data file",
       {{"SALES.DAT", " 1\r\n-2.5\r\n"}},
       backup_keys("SALES.DAT"),
       "SALES.BAK",
       " 1\r\n-2.5\r\n",
       "        FILE CREATED: C:\\DATA\\SALES.BAK"},
      {"directory with \\",
       {{"SALES.DAT", " 1\r\n"}},
       backup_keys("SALES.DAT", "C:\\DATA\\"),
       "SALES.BAK",
       " 1\r\n",
       "        FILE CREATED: C:\\DATA\\SALES.BAK"},
      {"no extension",
       {{"SALES", " 1\r\n"}},
       backup_keys("SALES"),
       "SALES.BAK",
       " 1\r\n",
       "        FILE CREATED: C:\\DATA\\SALES.BAK"},
      {"values another program wrote",
       {{"SALES.DAT", "1.50\n2E3 +4\t-0.5D1\r\n\r\n\x1A"}},
       backup_keys("SALES.DAT"),
       "SALES.BAK",
       " 1.5\r\n 2000\r\n 4\r\n-5\r\n",
       "        FILE CREATED: C:\\DATA\\SALES.BAK"},
      {"zero bytes",
       {{"SALES.DAT", ""}},
       backup_keys("SALES.DAT"),
       "SALES.BAK",
       "",
       "        FILE CREATED: C:\\DATA\\SALES.BAK"},
      {"an earlier back-up",
       {{"SALES.DAT", " 1\r\n"}, {"SALES.BAK", " 7\r\n 8\r\n"}},
       backup_keys("SALES.DAT"),
       "SALES.BAK",
       " 1\r\n",
       "        FILE CREATED: C:\\DATA\\SALES.BAK"},
      {"lower case",
       {{"sales.dat", " 1\r\n"}},
       backup_keys("sales.dat"),
       "sales.BAK",
       " 1\r\n",
       "        FILE CREATED: C:\\DATA\\sales.BAK"},
      {"names that only look like BAK",
       {{"BAK.DAT", " 1\r\n"}},
       backup_keys("BAK.DAT"),
       "BAK.BAK",
       " 1\r\n",
       "        FILE CREATED: C:\\DATA\\BAK.BAK"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    TestApp t;
    make_files(t, row.before);
    const ProgramRun run = run_scripted(t, backup_program, row.keys);
    Contents expected = row.before;
    expected[row.backup] = row.written;
    EXPECT_EQ(data_contents(t), expected);
    EXPECT_EQ(run.waits.back().screen,
              screen_of({{7, 1, row.result}, {24, 1, messages::kResultPressAnyKey}}));
    EXPECT_EQ(t.console.beeps(), 0);
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
  }
}

// SALES.DAT and SALES.TXT have one back-up file: the later back-up replaces the earlier.
TEST(Backup, TwoDataFilesOfOneNameShareTheBackUpFile) {
  TestApp t;
  make_files(t, {{"SALES.DAT", " 1\r\n"}, {"SALES.TXT", " 2\r\n 3\r\n"}});
  const ProgramRun run =
      run_scripted(t, backup_program, backup_keys("SALES.DAT") + "k" + backup_keys("SALES.TXT"));
  EXPECT_EQ(run.count_showing("FILE CREATED: C:\\DATA\\SALES.BAK"), 2);
  EXPECT_EQ(data_contents(t), (Contents{{"SALES.DAT", " 1\r\n"},
                                        {"SALES.TXT", " 2\r\n 3\r\n"},
                                        {"SALES.BAK", " 2\r\n 3\r\n"}}));
}

// An extension BAK in any case is refused: one beep, the message on row 24, a key, and
// editing again in File Name with the entries kept. Only the extension counts, and only
// as the field holds it (three characters).
TEST(Backup, BakExtensionIsRefusedInAnyCase) {
  const struct Case {
    const char* typed;  // into File Name
    bool refused;
    const char* shown;  // the field afterwards
  } table[] = {
      {"SALES.BAK", true, "SALES   .BAK"},
      {"SALES.bak", true, "SALES   .bak"},
      {"SALES.Bak", true, "SALES   .Bak"},
      {"SALES.bAK", true, "SALES   .bAK"},
      {"SALES.BAKE", true, "SALES   .BAK"},  // the field takes three characters
      {"SALES.BA", false, ""},
      {"SALES.BKA", false, ""},
      {"BAKE", false, ""},
      {"BAK.DAT", false, ""},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.typed);
    TestApp t;
    make_files(t, {{"SALES.DAT", " 1\r\n"}});
    const Contents before = data_contents(t);
    const ProgramRun run = run_scripted(t, backup_program, backup_keys(row.typed));
    if (!row.refused) {
      // Accepted: the back-up is tried (the file missing, the disk error box).
      EXPECT_EQ(run.count_showing("You may not"), 0);
      EXPECT_NE(run.waits.back().screen.find("D I S K   E R R O R"), std::string::npos);
      continue;
    }
    const auto form = [&](std::string_view help) {
      return screen_of({{1, 1, "MAKE BACK-UP"},
                        {2, 1, "------------"},
                        {6, 1, "Drive and Directory: C:\\DATA"},
                        {6, 48, "  (ex: C:\\DATA)"},
                        {10, 1, "File Name: "},
                        {10, 12, row.shown},
                        {24, 1, help}});
    };
    EXPECT_EQ(run.waits.back().screen, form(kNoBak));
    EXPECT_EQ(t.console.row_text(24), kNoBak);
    EXPECT_EQ(cells_not_in(t.console, Colours::Reverse, 24, 24), "");
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
    EXPECT_EQ(t.console.beeps(), 1);
    EXPECT_EQ(data_contents(t), before);

    // A key: the form's help line, editing in File Name, the entries kept.
    TestApp u;
    make_files(u, {{"SALES.DAT", " 1\r\n"}});
    const ProgramRun after = run_scripted(u, backup_program, backup_keys(row.typed) + "<F1>");
    EXPECT_EQ(after.waits.back().screen, form(messages::kFormHelp));
    EXPECT_EQ(u.console.cursor_row(), 10);
    EXPECT_EQ(u.console.cursor_column(), 19);
    EXPECT_EQ(u.console.cursor_shape(), CursorShape::Typing);
    EXPECT_EQ(u.console.beeps(), 1);

    // F10 again is refused again; a new name there is backed up from the same directory.
    TestApp v;
    make_files(v, {{"SALES.DAT", " 1\r\n"}});
    const ProgramRun again =
        run_scripted(v, backup_program, backup_keys(row.typed) + "k<F10>kSALES.DAT<F10>");
    EXPECT_EQ(again.count_showing("You may not"), 2);
    EXPECT_EQ(v.console.beeps(), 2);
    EXPECT_NE(again.waits.back().screen.find("FILE CREATED: C:\\DATA\\SALES.BAK"),
              std::string::npos);
    EXPECT_EQ(data_contents(v), (Contents{{"SALES.DAT", " 1\r\n"}, {"SALES.BAK", " 1\r\n"}}));
  }
}

TEST(Backup, WorkingBoxStandsOverTheForm) {
  TestApp t;  // no data file
  script(t.console, backup_keys("SALES.DAT"));
  EXPECT_THROW(backup_program(t.app), DiskError);
  EXPECT_EQ(t.console.screen(), screen_of({{1, 1, "MAKE BACK-UP"},
                                           {2, 1, "------------"},
                                           {6, 1, "Drive and Directory: C:\\DATA"},
                                           {6, 48, "  (ex: C:\\DATA)"},
                                           {10, 1, "File Name: SALES   .DAT"},
                                           {9, 25, "╔════════════════════════════╗"},
                                           {10, 25, "║                            ║"},
                                           {11, 25, "║    CREATING BACK-UP FILE   ║"},
                                           {12, 25, "║                            ║"},
                                           {13, 25, "║      (RECONSTRUCTION)      ║"},
                                           {14, 25, "║                            ║"},
                                           {15, 25, "╚════════════════════════════╝"}}));
  EXPECT_EQ(t.console.row_text(24), messages::kBlankHelp);
  EXPECT_EQ(cells_not_in(t.console, Colours::Reverse, 24, 24), "");
  EXPECT_EQ(cells_not_in(t.console, Colours::Bright, 9, 15, 25, 54), "");
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
  EXPECT_EQ(t.console.beeps(), 0);
}

// Every failure is the disk error box and leaves every file byte for byte as it was: an
// earlier back-up survives, and no half back-up is left.
TEST(Backup, FailuresLeaveEveryFileAsItWas) {
  const Contents usual = {{"SALES.DAT", " 1\r\n 2\r\n"}, {"SALES.BAK", " 9\r\n"}};
  const struct Case {
    const char* what;
    Contents files;
    std::string keys;
    std::optional<std::pair<FileOp, int>> fault = std::nullopt;
    const char* read_only = nullptr;  // a file made read-only
  } table[] = {
      {"the data file is missing", {{"SALES.BAK", " 9\r\n"}}, backup_keys("SALES.DAT")},
      {"the directory is missing", usual, backup_keys("SALES.DAT", "C:\\ELSEWHERE")},
      {"the drive is not set", usual, backup_keys("SALES.DAT", "A:\\DATA")},
      {"a value that cannot be read",
       {{"SALES.DAT", " 1\r\n 2\r\nTHREE\r\n"}, {"SALES.BAK", " 9\r\n"}},
       backup_keys("SALES.DAT")},
      {"a value that cannot be read, no earlier back-up",
       {{"SALES.DAT", " 1\r\n 2..\r\n"}},
       backup_keys("SALES.DAT")},
      {"the back-up file cannot be made: a directory of that name",
       {{"SALES.DAT", " 1\r\n"}, {"SALES.BAK/IN", " 9\r\n"}},
       backup_keys("SALES.DAT")},
      {"the back-up file cannot be made: it is read-only", usual, backup_keys("SALES.DAT"),
       std::nullopt, "SALES.BAK"},
      {"a write that fails", usual, backup_keys("SALES.DAT"), std::pair{FileOp::write, 1}},
      {"the flush to the disk fails", usual, backup_keys("SALES.DAT"), std::pair{FileOp::sync, 1}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    auto owned = std::make_unique<FaultyFileSystem>();
    if (row.fault) owned->fail_at(row.fault->first, row.fault->second);
    TestApp t(std::move(owned));
    make_files(t, row.files);
    if (row.read_only) ::chmod((t.dir.path() / "DATA" / row.read_only).c_str(), 0444);
    expect_disk_error_changing_nothing(t, backup_program, row.keys);
  }
}

// The file system fails each operation of a back-up in turn, where the back-up is made
// with no name and where it cannot, over an earlier back-up and without one.
TEST(Backup, EveryFailurePointLeavesEveryFileAsItWas) {
  std::string data;
  Values values;
  for (int i = 0; i < 15000; ++i) {
    data += std::to_string(i) + ".500\n";  // not this suite's format: the back-up changes it
    values.push_back(i + 0.5);
  }
  for (const bool earlier : {true, false}) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(std::string(earlier ? "earlier back-up" : "first back-up") +
                   (unnamed ? ", unnamed" : ", named"));
      Contents before = {{"SALES.DAT", data}};
      if (earlier) before["SALES.BAK"] = " 9\r\n";
      const auto failed_ops = testing::walk_failure_points(
          unnamed, [&](TestApp& t) { make_files(t, before); },
          [](Storage& storage) { back_up(storage, "C:\\DATA\\SALES.DAT", "C:\\DATA\\SALES.BAK"); },
          [&](TestApp& t, const testing::FailurePoint& point) {
            if (point.reported) {
              EXPECT_EQ(data_contents(t), before);
              return;
            }
            // A failure that is no disk error leaves the back-up whole.
            EXPECT_EQ(file_values(t.dir.path() / "DATA" / "SALES.BAK"), values);
            Contents after = data_contents(t);
            after.erase("SALES.BAK");
            EXPECT_EQ(after, (Contents{{"SALES.DAT", data}}));
          });
      // A first back-up made with no name is linked to its name, which no file may take
      // meanwhile; otherwise it is renamed there.
      const FileOp put_in_place = earlier || !unnamed ? FileOp::rename : FileOp::link;
      for (FileOp op : {FileOp::open_directory, FileOp::hold, FileOp::open_read, FileOp::read,
                        FileOp::file_status, FileOp::write, FileOp::writeback, FileOp::sync,
                        FileOp::set_attributes, put_in_place}) {
        EXPECT_TRUE(failed_ops.count(op)) << "operation kind " << static_cast<int>(op);
      }
    }
  }
}

// A back-up is no easier to read than its data file: a first one takes the data file's
// permission bits, an earlier one keeps its own as far as the data file's allow.
TEST(Backup, PermissionBits) {
  const struct Case {
    mode_t data;
    std::optional<mode_t> earlier;
    mode_t umask;
    mode_t expected;
  } table[] = {
      {0640, std::nullopt, 022, 0640}, {0666, std::nullopt, 027, 0640},
      {0600, std::nullopt, 0, 0600},   {0644, 0600, 022, 0600},
      {0600, 0664, 022, 0600},  // never easier to read than the data file
  };
  for (const auto& row : table) {
    TestApp t;
    make_files(t, {{"SALES.DAT", " 1\r\n"}});
    const auto data = t.dir.path() / "DATA" / "SALES.DAT";
    const auto backup = t.dir.path() / "DATA" / "SALES.BAK";
    ::chmod(data.c_str(), row.data);
    if (row.earlier) {
      write_file(backup, " 9\r\n");
      ::chmod(backup.c_str(), *row.earlier);
    }
    const mode_t saved = ::umask(row.umask);
    back_up(t.app, "C:\\DATA\\SALES.DAT", "C:\\DATA\\SALES.BAK");
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(backup.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, row.expected) << std::oct << row.data << " " << row.umask;
    EXPECT_EQ(file_values(backup), (Values{1}));
  }
}

// The copy pass does not stop at 50,000 values.
TEST(Backup, KeepsEveryValueOfALargeFile) {
  std::string data;
  Values values;
  for (int i = 0; i < 60000; ++i) {
    data += "-" + std::to_string(i) + ".75\r\n";
    values.push_back(-i - 0.75);
  }
  TestApp t;
  make_files(t, {{"SALES.DAT", data}});
  back_up(t.app, "C:\\DATA\\SALES.DAT", "C:\\DATA\\SALES.BAK");
  EXPECT_EQ(file_values(t.dir.path() / "DATA" / "SALES.BAK"), values);
}

}  // namespace
}  // namespace korvanel
