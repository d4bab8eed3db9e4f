// brindak: the form, the merge from the form to the New File, and what every failure
// leaves (nothing changed).
#include "merge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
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
using testing::file_text;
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

// Files in C:\DATA: names and bytes.
void make_files(TestApp& t, const Contents& files) {
  std::filesystem::create_directories(t.dir.path() / "DATA");
  for (const auto& [name, text] : files) write_file(t.dir.path() / "DATA" / name, text);
}

Contents data_contents(const TestApp& t) { return directory_contents(t.dir.path() / "DATA"); }

// From the introduction: C, the form filled, F10.
std::string merge_keys(std::string_view one, std::string_view two, std::string_view new_file,
                       std::string_view directory = "C:\\DATA") {
  return "c<Enter>" + std::string(directory) + "<Enter>" + std::string(one) + "<Enter>" +
         std::string(two) + "<Enter>" + std::string(new_file) + "<F10>";
}

constexpr std::string_view kBlankDirectory = "                          ";
constexpr std::string_view kEmptyName = "        .   ";

// The main path: every value of File One then every value of File Two, in this suite's
// number format, both left as they were, nothing else left in the directory.
TEST(Merge, WritesFileOneThenFileTwoToTheNewFile) {
  const struct Case {
    const char* what;
    std::string one;
    std::string two;
    std::string merged;  // the New File's bytes
    const char* directory = "C:\\DATA";
  } table[] = {
      {"two files", " 1\r\n 2\r\n", " 3\r\n-4.25\r\n", " 1\r\n 2\r\n 3\r\n-4.25\r\n"},
      {"directory with \\", " 1\r\n", " 2\r\n", " 1\r\n 2\r\n", "C:\\DATA\\"},
      {"values another program wrote", "1.50\n2E3 +4\r\n\r\n", "-0.5D1\t7\x1A",
       " 1.5\r\n 2000\r\n 4\r\n-5\r\n 7\r\n"},
      {"records of different sizes", " 1\r\n 2\r\n 3\r\n", " 4\r\n 5\r\n",
       " 1\r\n 2\r\n 3\r\n 4\r\n 5\r\n"},
      {"File One of zero bytes", "", " 3\r\n 4\r\n", " 3\r\n 4\r\n"},
      {"File Two of zero bytes", " 1\r\n 2\r\n", "", " 1\r\n 2\r\n"},
      {"both of zero bytes", "", "", ""},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    TestApp t;
    make_files(t, {{"ONE.DAT", row.one}, {"TWO.DAT", row.two}});
    const ProgramRun run =
        run_scripted(t, merge_program, merge_keys("ONE.DAT", "TWO.DAT", "NEW.DAT", row.directory));
    EXPECT_EQ(data_contents(t),
              (Contents{{"ONE.DAT", row.one}, {"TWO.DAT", row.two}, {"NEW.DAT", row.merged}}));
    EXPECT_EQ(run.waits.back().screen, screen_of({{7, 1, "        FILE CREATED: C:\\DATA\\NEW.DAT"},
                                                  {24, 1, messages::kResultPressAnyKey}}));
    EXPECT_EQ(t.console.beeps(), 0);
  }
}

TEST(Merge, ResultScreenThenAKeyThenTheIntroductionAndASecondMerge) {
  TestApp t;
  make_files(t, {{"ONE.DAT", " 1\r\n"}, {"TWO.DAT", " 2\r\n"}});
  const ProgramRun first = run_scripted(t, merge_program, merge_keys("ONE.DAT", "TWO.DAT", "NEW"));
  EXPECT_EQ(first.waits.back().screen, screen_of({{7, 1, "        FILE CREATED: C:\\DATA\\NEW."},
                                                  {24, 1, messages::kResultPressAnyKey}}));
  EXPECT_EQ(cells_not_in(t.console, Colours::Normal, 1, 23), "");
  EXPECT_EQ(cells_not_in(t.console, Colours::Reverse, 24, 24), "");
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
  EXPECT_EQ(file_values(t.dir.path() / "DATA" / "NEW"), (Values{1, 2}));

  TestApp u;
  make_files(u, {{"ONE.DAT", " 1\r\n"}, {"TWO.DAT", " 2\r\n"}});
  const ProgramRun both = run_scripted(u, merge_program,
                                       merge_keys("ONE.DAT", "TWO.DAT", "NEW") + "<F1>" +
                                           merge_keys("TWO.DAT", "ONE.DAT", "BACK.DAT"));
  // The key after the first result screen brings the introduction, not the menu.
  const auto result = std::find_if(both.waits.begin(), both.waits.end(), [](const auto& w) {
    return w.screen.find("FILE CREATED: C:\\DATA\\NEW.") != std::string::npos;
  });
  ASSERT_NE(result, both.waits.end());
  EXPECT_TRUE(std::next(result)->screen.starts_with("\nMERGE\n-----\n\n\nThis feature creates"))
      << std::next(result)->screen;
  EXPECT_EQ(both.waits.back().screen, screen_of({{7, 1, "        FILE CREATED: C:\\DATA\\BACK.DAT"},
                                                 {24, 1, messages::kResultPressAnyKey}}));
  EXPECT_EQ(file_values(u.dir.path() / "DATA" / "NEW"), (Values{1, 2}));
  EXPECT_EQ(file_values(u.dir.path() / "DATA" / "BACK.DAT"), (Values{2, 1}));
}

// The box is drawn over the form before any file is touched; a failure then clears it.
TEST(Merge, WorkingBoxStandsOverTheForm) {
  TestApp t;  // no files: File One cannot be opened
  script(t.console, merge_keys("ONE.DAT", "TWO.DAT", "NEW.DAT"));
  EXPECT_THROW(merge_program(t.app), DiskError);
  EXPECT_EQ(t.console.screen(), screen_of({{1, 1, "MERGE"},
                                           {2, 1, "-----"},
                                           {6, 1, "Drive and Directory: C:\\DATA"},
                                           {6, 48, "  (ex: C:\\DATA)"},
                                           {10, 1, "File One: ONE     .DAT"},
                                           {12, 1, "File Two: TWO     .DAT"},
                                           {15, 1, "New File: NEW     .DAT"},
                                           {9, 25, "╔════════════════════════════╗"},
                                           {10, 25, "║                            ║"},
                                           {11, 25, "║     CREATING NEW FILE      ║"},
                                           {12, 25, "║                            ║"},
                                           {13, 25, "║        ( MERGER )          ║"},
                                           {14, 25, "║                            ║"},
                                           {15, 25, "╚════════════════════════════╝"}}));
  EXPECT_EQ(t.console.row_text(24), messages::kBlankHelp);
  EXPECT_EQ(cells_not_in(t.console, Colours::Reverse, 24, 24), "");
  EXPECT_EQ(cells_not_in(t.console, Colours::Bright, 9, 15, 25, 54), "");
  EXPECT_EQ(cells_not_in(t.console, Colours::Reverse, 10, 10, 11, 22), "");  // the form's
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
  EXPECT_EQ(t.console.beeps(), 0);
}

// Any of the three may name the same file as another, or the temporary file's old name:
// the New File still gets File One's values then File Two's, and nothing else changes.
TEST(Merge, SameNameCases) {
  const std::string one = " 1\r\n 2\r\n";
  const std::string two = " 3\r\n 4\r\n";
  const std::string dummy = " 9\r\n";  // a file of the user's
  const Contents before = {{"ONE.DAT", one}, {"TWO.DAT", two}, {"DUMMY.FIL", dummy}};
  const struct Case {
    const char* one;
    const char* two;
    const char* new_file;
    const char* written;  // the file the New File names
    std::string merged;
  } table[] = {
      {"ONE.DAT", "TWO.DAT", "ONE.DAT", "ONE.DAT", one + two},
      {"ONE.DAT", "TWO.DAT", "TWO.DAT", "TWO.DAT", one + two},
      {"ONE.DAT", "ONE.DAT", "NEW.DAT", "NEW.DAT", one + one},
      {"TWO.DAT", "TWO.DAT", "TWO.DAT", "TWO.DAT", two + two},
      {"ONE.DAT", "TWO.DAT", "DUMMY.FIL", "DUMMY.FIL", one + two},
      {"DUMMY.FIL", "TWO.DAT", "NEW.DAT", "NEW.DAT", dummy + two},
      {"ONE.DAT", "DUMMY.FIL", "NEW.DAT", "NEW.DAT", one + dummy},
      {"DUMMY.FIL", "DUMMY.FIL", "DUMMY.FIL", "DUMMY.FIL", dummy + dummy},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.one) + " + " + row.two + " -> " + row.new_file);
    TestApp t;
    make_files(t, before);
    const ProgramRun run =
        run_scripted(t, merge_program, merge_keys(row.one, row.two, row.new_file));
    Contents after = before;
    after[row.written] = row.merged;
    EXPECT_EQ(data_contents(t), after);
    EXPECT_NE(run.waits.back().screen.find("FILE CREATED: C:\\DATA\\" + std::string(row.new_file)),
              std::string::npos);
  }
}

// Every failure is the disk error box, and leaves every file byte for byte as it was,
// with no temporary file: both inputs are opened before anything is made.
TEST(Merge, FailuresLeaveEveryFileAsItWas) {
  const struct Case {
    const char* what;
    Contents files;
    std::string keys;
    std::optional<std::pair<FileOp, int>> fault = std::nullopt;
    const char* read_only = nullptr;  // a file made read-only
  } table[] = {
      {"File One missing", {{"TWO.DAT", " 2\r\n"}}, merge_keys("ONE.DAT", "TWO.DAT", "NEW.DAT")},
      {"File Two missing", {{"ONE.DAT", " 1\r\n"}}, merge_keys("ONE.DAT", "TWO.DAT", "NEW.DAT")},
      {"File Two missing, New File there",
       {{"ONE.DAT", " 1\r\n"}, {"NEW.DAT", " 7\r\n"}},
       merge_keys("ONE.DAT", "TWO.DAT", "NEW.DAT")},
      {"directory missing",
       {{"ONE.DAT", " 1\r\n"}, {"TWO.DAT", " 2\r\n"}},
       merge_keys("ONE.DAT", "TWO.DAT", "NEW.DAT", "C:\\ELSEWHERE")},
      {"drive not set",
       {{"ONE.DAT", " 1\r\n"}, {"TWO.DAT", " 2\r\n"}},
       merge_keys("ONE.DAT", "TWO.DAT", "NEW.DAT", "A:\\DATA")},
      {"a value in File One that cannot be read",
       {{"ONE.DAT", " 1\r\nTWO\r\n"}, {"TWO.DAT", " 2\r\n"}, {"NEW.DAT", " 7\r\n"}},
       merge_keys("ONE.DAT", "TWO.DAT", "NEW.DAT")},
      {"a value in File Two that cannot be read",
       {{"ONE.DAT", " 1\r\n"}, {"TWO.DAT", " 2\r\n3.4.5\r\n"}},
       merge_keys("ONE.DAT", "TWO.DAT", "TWO.DAT")},
      {"New File cannot be made: a directory of that name",
       {{"ONE.DAT", " 1\r\n"}, {"TWO.DAT", " 2\r\n"}, {"NEW.DAT/A", " 3\r\n"}},
       merge_keys("ONE.DAT", "TWO.DAT", "NEW.DAT")},
      {"New File cannot be made: a file of that name that is read-only",
       {{"ONE.DAT", " 1\r\n"}, {"TWO.DAT", " 2\r\n"}, {"NEW.DAT", " 7\r\n"}},
       merge_keys("ONE.DAT", "TWO.DAT", "NEW.DAT"),
       std::nullopt,
       "NEW.DAT"},
      {"a write that fails",
       {{"ONE.DAT", " 1\r\n"}, {"TWO.DAT", " 2\r\n"}, {"NEW.DAT", " 7\r\n"}},
       merge_keys("ONE.DAT", "TWO.DAT", "NEW.DAT"),
       std::pair{FileOp::write, 1}},
      {"the flush to the disk fails",
       {{"ONE.DAT", " 1\r\n"}, {"TWO.DAT", " 2\r\n"}},
       merge_keys("ONE.DAT", "TWO.DAT", "ONE.DAT"),
       std::pair{FileOp::sync, 1}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    auto owned = std::make_unique<FaultyFileSystem>();
    if (row.fault) owned->fail_at(row.fault->first, row.fault->second);
    TestApp t(std::move(owned));
    make_files(t, row.files);
    if (row.read_only) ::chmod((t.dir.path() / "DATA" / row.read_only).c_str(), 0444);
    expect_disk_error_changing_nothing(t, merge_program, row.keys);
  }
}

// The file system fails each operation of a merge in turn, where the merge makes its
// New File with no name and where it cannot.
TEST(Merge, EveryFailurePointLeavesEveryFileAsItWas) {
  std::string one, two;
  Values merged;
  for (int i = 0; i < 9000; ++i) {
    one += std::to_string(i) + ".500\n";  // not this suite's format: the merge changes it
    merged.push_back(i + 0.5);
  }
  for (int i = 0; i < 7000; ++i) {
    two += " " + std::to_string(-i) + "\r\n";
    merged.push_back(-i);
  }
  const struct Scenario {
    const char* new_file;
    Contents before;
  } scenarios[] = {
      {"NEW.DAT", {{"ONE.DAT", one}, {"TWO.DAT", two}, {"NEW.DAT", " 7\r\n"}}},
      {"TWO.DAT", {{"ONE.DAT", one}, {"TWO.DAT", two}}},
  };
  for (const auto& scenario : scenarios) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(std::string(scenario.new_file) + (unnamed ? ", unnamed" : ", named"));
      const auto failed_ops = testing::walk_failure_points(
          unnamed, [&](TestApp& t) { make_files(t, scenario.before); },
          [&](Storage& storage) {
            merge_files(storage, "C:\\DATA\\ONE.DAT", "C:\\DATA\\TWO.DAT",
                        std::string("C:\\DATA\\") + scenario.new_file);
          },
          [&](TestApp& t, const testing::FailurePoint& point) {
            if (point.reported) {
              EXPECT_EQ(data_contents(t), scenario.before);
              return;
            }
            // A failure that is no disk error (clearing leftovers, the close and the
            // directory sync once the New File is in place) leaves the merge whole.
            EXPECT_EQ(file_values(t.dir.path() / "DATA" / scenario.new_file), merged);
            Contents after = data_contents(t);
            after.erase(scenario.new_file);
            Contents unchanged = scenario.before;
            unchanged.erase(scenario.new_file);
            EXPECT_EQ(after, unchanged);
          });
      for (FileOp op :
           {FileOp::open_directory, FileOp::hold, FileOp::open_read, FileOp::read, FileOp::write,
            FileOp::writeback, FileOp::sync, FileOp::set_attributes, FileOp::rename}) {
        EXPECT_TRUE(failed_ops.count(op)) << "operation kind " << static_cast<int>(op);
      }
    }
  }
}

// No pass stops at 50,000 values.
TEST(Merge, KeepsEveryValueOfLargeFiles) {
  std::string one, two;
  Values merged;
  for (int i = 0; i < 60000; ++i) {
    one += " " + std::to_string(i) + "\r\n";
    merged.push_back(i);
  }
  for (int i = 0; i < 60000; ++i) {
    two += std::to_string(i) + ".25\r\n";
    merged.push_back(i + 0.25);
  }
  TestApp t;
  make_files(t, {{"ONE.DAT", one}, {"TWO.DAT", two}});
  merge_files(t.app, "C:\\DATA\\ONE.DAT", "C:\\DATA\\TWO.DAT", "C:\\DATA\\NEW.DAT");
  EXPECT_EQ(file_values(t.dir.path() / "DATA" / "NEW.DAT"), merged);
}

// A New File made afresh has the permission bits a new file gets; one that was there
// keeps its own.
TEST(Merge, NewFilePermissionBits) {
  const struct Case {
    std::optional<mode_t> existing;
    mode_t umask;
    mode_t expected;
  } table[] = {
      {std::nullopt, 022, 0644}, {std::nullopt, 027, 0640}, {0600, 022, 0600}, {0664, 077, 0664}};
  for (const auto& row : table) {
    TestApp t;
    make_files(t, {{"ONE.DAT", " 1\r\n"}, {"TWO.DAT", " 2\r\n"}});
    const auto new_file = t.dir.path() / "DATA" / "NEW.DAT";
    if (row.existing) {
      write_file(new_file, " 7\r\n");
      ::chmod(new_file.c_str(), *row.existing);
    }
    const mode_t saved = ::umask(row.umask);
    merge_files(t.app, "C:\\DATA\\ONE.DAT", "C:\\DATA\\TWO.DAT", "C:\\DATA\\NEW.DAT");
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(new_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, row.expected) << std::oct << row.umask;
    EXPECT_EQ(file_values(new_file), (Values{1, 2}));
  }
}

}  // namespace
}  // namespace korvanel
