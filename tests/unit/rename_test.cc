// quolmer: the form, the rename and its result line, and the refusals that change
// nothing.
#include "rename.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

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
using testing::FaultyFileSystem;
using testing::file_text;
using testing::FileOp;
using testing::ProgramRun;
using testing::run_scripted;
using testing::screen_of;
using testing::script;
using testing::TestApp;
using testing::write_file;
using Contents = std::map<std::string, std::string>;

std::string rename_keys(std::string_view directory, std::string_view old_name,
                        std::string_view new_name) {
  return "c<Enter>" + std::string(directory) + "<Enter>" + std::string(old_name) + "<Enter>" +
         std::string(new_name) + "<F10>";
}

ino_t inode(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The file itself takes the new name (the same inode, the same bytes); the paths on the
// result line are as typed.
TEST(Rename, GivesTheFileItsNewName) {
  const struct Case {
    const char* what;
    const char* directory;
    const char* old_name;  // typed
    const char* new_name;
    const char* old_file;  // on disk
    const char* new_file;
    const char* result;
  } table[] = {
      {"a data file", "C:\\DATA", "SALES.DAT", "NEW.DAT", "SALES.DAT", "NEW.DAT",
       " File  C:\\DATA\\SALES.DAT  Renamed  C:\\DATA\\NEW.DAT"},
      {"directory with \\", "C:\\DATA\\", "SALES.DAT", "NEW.DAT", "SALES.DAT", "NEW.DAT",
       " File  C:\\DATA\\SALES.DAT  Renamed  C:\\DATA\\NEW.DAT"},
      {"no extensions", "C:\\DATA", "SALES", "OLD", "SALES", "OLD",
       " File  C:\\DATA\\SALES.  Renamed  C:\\DATA\\OLD."},
      {"lower case, kept", "C:\\DATA", "sales.dat", "Sales.Txt", "sales.dat", "Sales.Txt",
       " File  C:\\DATA\\sales.dat  Renamed  C:\\DATA\\Sales.Txt"},
      {"asterisks among other characters", "C:\\DATA", "A*B.DAT", "**.*", "A*B.DAT", "**.*",
       " File  C:\\DATA\\A*B.DAT  Renamed  C:\\DATA\\**.*"},
      {"a file that is no data file", "C:\\DATA", "NOTES.TXT", "NOTES.OLD", "NOTES.TXT",
       "NOTES.OLD", " File  C:\\DATA\\NOTES.TXT  Renamed  C:\\DATA\\NOTES.OLD"},
      {"a directory", "C:\\DATA", "SUB", "SUB2", "SUB", "SUB2",
       " File  C:\\DATA\\SUB.  Renamed  C:\\DATA\\SUB2."},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    TestApp t;
    const auto data = t.dir.path() / "DATA";
    write_file(data / "OTHER.DAT", " 5\r\n");
    if (std::string(row.what) == "a directory") {
      write_file(data / row.old_file / "IN.DAT", " 1\r\n");
    } else {
      write_file(data / row.old_file, "what the file holds\r\n not numbers\r\n");
    }
    const Contents before = directory_contents(data);
    const ino_t old_inode = inode(data / row.old_file);
    const ProgramRun run =
        run_scripted(t, rename_program, rename_keys(row.directory, row.old_name, row.new_name));
    EXPECT_EQ(run.waits.back().screen,
              screen_of({{7, 1, row.result}, {24, 1, messages::kResultPressAnyKey}}));
    EXPECT_EQ(inode(data / row.new_file), old_inode);
    EXPECT_FALSE(std::filesystem::exists(data / row.old_file));
    // Everything else as it was: only the name changed.
    Contents expected;
    for (const auto& [name, bytes] : before) {
      std::string renamed = name;
      if (renamed.starts_with(row.old_file)) renamed.replace(0, strlen(row.old_file), row.new_file);
      expected[renamed] = bytes;
    }
    EXPECT_EQ(directory_contents(data), expected);
    EXPECT_EQ(t.console.beeps(), 0);
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
    EXPECT_EQ(cells_not_in(t.console, Colours::Normal, 1, 23), "");
    EXPECT_EQ(cells_not_in(t.console, Colours::Reverse, 24, 24), "");
  }
}

// A result line longer than a row goes on on row 8, broken before "  Renamed" so that
// each path stays whole on a row of its own; one of 80 columns stays on row 7.
TEST(Rename, ResultLineLongerThanARowIsBrokenBeforeRenamed) {
  const struct Case {
    const char* directory;
    const char* old_name;
    const char* new_name;
    std::string row7;
    std::string row8;
  } table[] = {
      // The longest: 26 characters of directory, 8 and 3 of each name.
      {"C:\\DATA\\ABCDEFGHIJKLMNOPQR", "OLDNAME1.DAT", "NEWNAME1.DAT",
       " File  C:\\DATA\\ABCDEFGHIJKLMNOPQR\\OLDNAME1.DAT",
       "  Renamed  C:\\DATA\\ABCDEFGHIJKLMNOPQR\\NEWNAME1.DAT"},
      // 80 columns.
      {"C:\\DATA\\ABCDEFGHIJ", "OLDNAME1.DAT", "NEWNAME1.DAT",
       " File  C:\\DATA\\ABCDEFGHIJ\\OLDNAME1.DAT  Renamed  C:\\DATA\\ABCDEFGHIJ\\NEWNAME1.DAT",
       ""},
      // 81 columns.
      {"C:\\DATA\\ABCDEFGHIJK", "OLDNAME1.DAT", "NEWNAME1.DA",
       " File  C:\\DATA\\ABCDEFGHIJK\\OLDNAME1.DAT",
       "  Renamed  C:\\DATA\\ABCDEFGHIJK\\NEWNAME1.DA"},
      // 80 columns of characters that take more than one byte each.
      {"C:\\DATA\\ÉÉÉÉÉÉÉÉÉÉ", "OLDNAME1.DAT", "NEWNAME1.DAT",
       " File  C:\\DATA\\ÉÉÉÉÉÉÉÉÉÉ\\OLDNAME1.DAT  Renamed  C:\\DATA\\ÉÉÉÉÉÉÉÉÉÉ\\NEWNAME1.DAT",
       ""},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.directory);
    TestApp t;
    std::string dir = std::string(row.directory).substr(3);
    dir.replace(dir.find('\\'), 1, "/");
    write_file(t.dir.path() / dir / row.old_name, " 1\r\n");
    const ProgramRun run =
        run_scripted(t, rename_program, rename_keys(row.directory, row.old_name, row.new_name));
    EXPECT_EQ(
        run.waits.back().screen,
        screen_of({{7, 1, row.row7}, {8, 1, row.row8}, {24, 1, messages::kResultPressAnyKey}}));
    EXPECT_TRUE(std::filesystem::exists(t.dir.path() / dir / row.new_name));
  }
}

// The rename never replaces a file and fails as a whole: the disk error, with the form
// and its help line on the screen until then, and both names as they were.
TEST(Rename, RefusalsChangeNothing) {
  const struct Case {
    const char* what;
    Contents files;  // in C:\DATA
    std::string keys;
  } table[] = {
      {"a file of the new name exists",
       {{"SALES.DAT", " 1\r\n"}, {"NEW.DAT", " 2\r\n"}},
       rename_keys("C:\\DATA", "SALES.DAT", "NEW.DAT")},
      {"a directory of the new name exists",
       {{"SALES.DAT", " 1\r\n"}, {"NEW.DAT/IN.DAT", " 2\r\n"}},
       rename_keys("C:\\DATA", "SALES.DAT", "NEW.DAT")},
      {"the new name is the old one",
       {{"SALES.DAT", " 1\r\n"}},
       rename_keys("C:\\DATA", "SALES.DAT", "SALES.DAT")},
      {"the file is missing",
       {{"OTHER.DAT", " 1\r\n"}},
       rename_keys("C:\\DATA", "SALES.DAT", "NEW.DAT")},
      {"the directory is missing",
       {{"SALES.DAT", " 1\r\n"}},
       rename_keys("C:\\ELSEWHERE", "SALES.DAT", "NEW.DAT")},
      {"the drive is not set",
       {{"SALES.DAT", " 1\r\n"}},
       rename_keys("A:\\DATA", "SALES.DAT", "NEW.DAT")},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    TestApp t;
    for (const auto& [name, bytes] : row.files) write_file(t.dir.path() / "DATA" / name, bytes);
    const Contents before = directory_contents(t.dir.path());
    script(t.console, row.keys);
    EXPECT_THROW(rename_program(t.app), DiskError);
    EXPECT_EQ(directory_contents(t.dir.path()), before);
    // No box: the form stays, with its help line.
    EXPECT_EQ(t.console.row_text(1).substr(0, 12), "RENAME FILE ");
    EXPECT_EQ(t.console.row_text(13).substr(0, 11), "Rename as: ");
    EXPECT_EQ(t.console.row_text(24), messages::kFormHelp);
    EXPECT_EQ(t.console.beeps(), 0);
  }
}

// Renames take turns with the programs that replace files in the directory.
// A name typed with a separator would lead out of the form's one directory: it is
// refused as an empty name is, with a beep and the cursor back in its field.
TEST(Rename, ANameWithASeparatorIsRefusedInItsField) {
  const struct {
    const char* old_name;
    const char* new_name;
    int row;  // of the field the cursor goes back to
  } table[] = {
      {"SALES.DAT", "..\\B.DAT", 13},
      {"SALES.DAT", "SUB/B.DAT", 13},
      {"SUB\\IN.DAT", "B.DAT", 10},
      {"SALES.D/T", "B.DAT", 10},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.old_name) + " " + row.new_name);
    TestApp t;
    write_file(t.dir.path() / "DATA" / "SALES.DAT", " 1\r\n");
    write_file(t.dir.path() / "DATA" / "SUB" / "IN.DAT", " 2\r\n");
    const Contents before = directory_contents(t.dir.path());
    const ProgramRun run =
        run_scripted(t, rename_program, rename_keys("C:\\DATA", row.old_name, row.new_name));
    EXPECT_EQ(directory_contents(t.dir.path()), before);
    EXPECT_EQ(t.console.beeps(), 1);
    EXPECT_EQ(t.console.cursor_row(), row.row);
    EXPECT_EQ(t.console.cursor_column(), 19);
  }
}

TEST(Rename, WaitsForTheDirectoryHold) {
  TestApp t;
  t.app.hold_timeout = std::chrono::milliseconds(100);
  write_file(t.dir.path() / "SALES.DAT", " 1\r\n");
  const int held = ::open(t.dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_THROW(rename_file(t.app, "C:\\SALES.DAT", "C:\\NEW.DAT"), DiskError);
  EXPECT_EQ(directory_contents(t.dir.path()), (Contents{{"SALES.DAT", " 1\r\n"}}));
  ::close(held);
  rename_file(t.app, "C:\\SALES.DAT", "C:\\NEW.DAT");
  EXPECT_EQ(directory_contents(t.dir.path()), (Contents{{"NEW.DAT", " 1\r\n"}}));
}

// Each operation of a rename failed in turn: nothing renamed, or (the directory sync
// after the rename) renamed and no failure reported.
TEST(Rename, EveryFailurePointRenamesWhollyOrNotAtAll) {
  testing::walk_failure_points(
      true, [](TestApp& t) { write_file(t.dir.path() / "SALES.DAT", " 1\r\n"); },
      [](Storage& storage) { rename_file(storage, "C:\\SALES.DAT", "C:\\NEW.DAT"); },
      [](TestApp& t, const testing::FailurePoint& point) {
        if (point.reported) {
          EXPECT_EQ(directory_contents(t.dir.path()), (Contents{{"SALES.DAT", " 1\r\n"}}));
          return;
        }
        EXPECT_EQ(directory_contents(t.dir.path()), (Contents{{"NEW.DAT", " 1\r\n"}}));
        if (point.failed) {
          EXPECT_EQ(*point.failed, FileOp::sync_directory);
        }
      });
}

}  // namespace
}  // namespace korvanel
