// Every task of the suite that writes a file (writing_tasks.h and the table of the crash
// test below): where another user planted links, where the user's own links lead, a file
// with a second name, and each killed at each of its file operations.
#include "writing_tasks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data_file.h"
#include "faulty_file_system.h"
#include "rewrites.h"
#include "safe_replacement.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

using testing::FaultyFileSystem;
using testing::file_text;
using testing::FileOp;
using testing::names_in;
using testing::status_of;
using testing::TestApp;
using testing::write_file;

// Another user's link, planted in a directory of theirs or in a sticky one, at the name a
// program writes or in the directory's path, leads no program anywhere: the disk error,
// nothing written, the link as it was. As root, with the links and the directory given
// to another user; otherwise the test's own links stand for another's, the file system
// walking for a user they do not belong to.
TEST(WritingTasks, AnotherUsersLinkLeadsNoWriterAnywhere) {
  const bool root = ::geteuid() == 0;
  constexpr uid_t kOther = 1234;
  enum class Place { Name, Path };
  for (const WritingTask& writer : writing_tasks()) {
    for (const Place place : {Place::Name, Place::Path}) {
      for (const bool sticky : {false, true}) {
        if (place == Place::Name && std::string_view(writer.name) == "rename") continue;
        TestApp t(make_posix_file_system(root ? 0 : ::geteuid() + 1));
        const fs::path victims = t.dir.path() / "VICTIMS";
        const fs::path planted = t.dir.path() / "PLANTED";
        fs::create_directory(victims);
        fs::create_directory(planted);
        for (const char* name : {"SALES.DAT", writer.written}) {
          write_file(victims / name, " 1\r\n 2\r\n");
        }
        if (sticky) {
          ASSERT_EQ(::chmod(planted.c_str(), 01777), 0);
        } else if (root) {
          ASSERT_EQ(::chown(planted.c_str(), kOther, kOther), 0);
        }
        const auto victims_before = testing::directory_contents(victims);
        fs::path link;
        std::string directory = "C:\\PLANTED\\";
        if (place == Place::Name) {
          write_file(planted / "SALES.DAT", " 1\r\n 2\r\n");
          link = planted / writer.written;
          fs::remove(link);
          fs::create_symlink(victims / writer.written, link);
        } else {
          link = planted / "LINK";
          fs::create_symlink(victims, link);
          directory += "LINK\\";
        }
        if (root) {
          ASSERT_EQ(::lchown(link.c_str(), kOther, kOther), 0);
        }
        const std::string what = std::string(writer.name) +
                                 (place == Place::Name ? " at the name" : " in the path") +
                                 (sticky ? ", sticky" : ", another's directory");

        EXPECT_THROW(writer.run(t.app, directory), DiskError) << what;
        EXPECT_EQ(testing::directory_contents(victims), victims_before) << what;
        EXPECT_TRUE(fs::is_symlink(link)) << what;
      }
    }
  }
}

// A user's own links lead where they point: the file written is the one they lead to.
TEST(WritingTasks, TheUsersOwnLinksLeadWhereTheyPoint) {
  for (const WritingTask& writer : writing_tasks()) {
    TestApp t;
    const fs::path real = t.dir.path() / "REAL";
    fs::create_directory(real);
    write_file(real / "SALES.DAT", " 1\r\n 2\r\n");
    fs::create_symlink(real, t.dir.path() / "LINK");
    EXPECT_NO_THROW(writer.run(t.app, "C:\\LINK\\")) << writer.name;
    EXPECT_TRUE(fs::exists(real / writer.written)) << writer.name;
    EXPECT_TRUE(fs::is_symlink(t.dir.path() / "LINK")) << writer.name;
  }
}

// A file with a second name keeps it: the new contents are written into the file
// itself, so that both names lead to them, and nothing is left beside it.
TEST(WritingTasks, AFileWithASecondNameIsOverwrittenInPlace) {
  for (const WritingTask& writer : writing_tasks()) {
    const std::string_view what = writer.name;
    if (what == "create" || what == "rename") continue;
    TestApp t;
    write_file(t.dir.path() / "SALES.DAT", " 1\r\n 2\r\n");
    const fs::path written = t.dir.path() / writer.written;
    if (!fs::exists(written)) write_file(written, " 9\r\n 9\r\n 9\r\n 9\r\n 9\r\n");
    ASSERT_EQ(::link(written.c_str(), (t.dir.path() / "SECOND").c_str()), 0);
    const FileStatus before = status_of(written);
    writer.run(t.app, "C:\\");
    const FileStatus after = status_of(written);
    EXPECT_EQ(after.identity, before.identity) << what;
    EXPECT_EQ(after.links, 2u) << what;
    EXPECT_EQ(file_text(t.dir.path() / "SECOND"), file_text(written)) << what;
    EXPECT_NE(file_text(written), " 9\r\n 9\r\n 9\r\n 9\r\n 9\r\n") << what;
    EXPECT_EQ(names_in(t.dir.path()).size(), what == "add" || what == "omit" ? 2u : 3u) << what;
  }
}

// A task that changes files in one directory, and what must hold after it is killed.
struct CrashCase {
  const char* name;
  std::map<std::string, std::string> before;  // the directory's files and their contents
  std::function<void(Storage&)> task;
  // Second names of files of `before` (new name, file): their contents are kept in place.
  std::vector<std::pair<std::string, std::string>> links = {};
  // The task makes a file that must not exist (Create): once it has, the next run is
  // refused, though it still clears what the kill left.
  bool refused_once_done = false;
  // Some of the bytes are copied by the kernel, in several steps: a kill may cut the copy.
  bool by_kernel = false;
};

void set_up(const CrashCase& c, const std::filesystem::path& directory) {
  for (const auto& [name, text] : c.before) {
    if (std::none_of(c.links.begin(), c.links.end(),
                     [&](const auto& link) { return link.first == name; })) {
      write_file(directory / name, text);
    }
  }
  for (const auto& [name, file] : c.links) {
    ASSERT_EQ(::link((directory / file).c_str(), (directory / name).c_str()), 0) << name;
  }
}

// What a program of the suite does first when it opens a file: an overwrite a killed
// program left unfinished is finished.
void open_every_file(Storage& storage, const CrashCase& c) {
  for (const auto& entry : c.before) {
    DataReader reader = open_data_file(storage, "C:\\" + entry.first);
  }
}

// The contents of every file in a directory.
std::map<std::string, std::string> contents_of(const std::filesystem::path& directory) {
  std::map<std::string, std::string> contents;
  for (const auto& name : names_in(directory)) contents[name] = file_text(directory / name);
  return contents;
}

// The task is run in a child process whose file system ends it (as a kill would) at its
// first, second, ... file operation, until it completes. After each kill, once a program
// of the suite has opened the files, every file is exactly as before the task or exactly
// as after it, at most one temporary file is left, and the next run of the task there
// works and leaves none.
void crash_at_every_operation(const CrashCase& c, bool unnamed_files) {
  std::map<std::string, std::string> after;
  {
    auto owned = std::make_unique<FaultyFileSystem>();
    FaultyFileSystem& fs = *owned;
    fs.writeback_step = 4;
    TestApp t(std::move(owned));
    set_up(c, t.dir.path());
    c.task(t.app);
    after = contents_of(t.dir.path());
    EXPECT_EQ(fs.calls(FileOp::copy) > 1, c.by_kernel) << c.name;
  }
  ASSERT_NE(after, c.before) << c.name;
  for (int k = 1;; ++k) {
    TestApp t;
    set_up(c, t.dir.path());
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      FaultyFileSystem fs;
      fs.unnamed_files = unnamed_files;
      // Kernel copies in several steps, each followed by the start of its writeback.
      fs.writeback_step = 4;
      fs.crash_at(FileOp::any, k);
      Storage storage{fs, t.paths};
      try {
        c.task(storage);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.name << " " << k;
    const int code = WEXITSTATUS(status);
    ASSERT_TRUE(code == 0 || code == testing::kCrashStatus) << c.name << " " << k;

    ASSERT_NO_THROW(open_every_file(t.app, c)) << c.name << " killed at operation " << k;
    std::map<std::string, std::string> left = contents_of(t.dir.path());
    int leftovers = 0;
    for (auto it = left.begin(); it != left.end();) {
      if (is_leftover(it->first, status_of(t.dir.path() / it->first), ::geteuid())) {
        ++leftovers;
        it = left.erase(it);
      } else {
        ++it;
      }
    }
    EXPECT_LE(leftovers, 1) << c.name << " killed at operation " << k;
    EXPECT_TRUE(left == c.before || left == after) << c.name << " killed at operation " << k;
    if (code == 0) {
      EXPECT_EQ(left, after) << c.name;
      EXPECT_EQ(leftovers, 0) << c.name;
      break;
    }
    // The next run there works and clears what the killed one left.
    if (c.refused_once_done && left == after) {
      EXPECT_THROW(c.task(t.app), DiskError) << c.name << " after a kill at operation " << k;
    } else {
      ASSERT_NO_THROW(c.task(t.app)) << c.name << " after a kill at operation " << k;
    }
    for (const auto& name : names_in(t.dir.path())) {
      EXPECT_FALSE(is_leftover(name, status_of(t.dir.path() / name), ::geteuid()))
          << c.name << " left " << name << " after a kill at operation " << k;
    }
  }
}

// Add To as the program does it: a file found all in the written form is copied by the
// kernel.
void checked_add_to(Storage& storage) {
  const auto written_form = check_values(storage, "C:\\SALES.DAT");
  rewrite_data_file(
      storage, "C:\\SALES.DAT",
      [](DataReader& in, DataWriter& out) {
        add_to_passes(in, out, std::vector<double>{5, 6});
      },
      nullptr, written_form ? &*written_form : nullptr);
}

const CrashCase kRewrites[] = {
    {"Add To",
     {{"SALES.DAT", " 1\r\n 2\r\n 3\r\n 4\r\n"}, {"OTHER.DAT", " 9\r\n"}},
     [](Storage& storage) {
       rewrite_data_file(storage, "C:\\SALES.DAT", [](DataReader& in, DataWriter& out) {
         add_to_passes(in, out, std::vector<double>{5, 6});
       });
     }},
    {"Add To after its check, by the kernel",
     {{"SALES.DAT", " 1\r\n-2.5\r\n 3\r\n 4\r\n"}},
     checked_add_to,
     {},
     false,
     true},
    {"Add To after its check, by the kernel, overwritten in place",
     {{"SALES.DAT", " 1\r\n-2.5\r\n 3\r\n 4\r\n"}, {"LINK.DAT", " 1\r\n-2.5\r\n 3\r\n 4\r\n"}},
     checked_add_to,
     {{"LINK.DAT", "SALES.DAT"}},
     false,
     true},
    {"Omit From",
     {{"SALES.DAT", " 1\r\n 2\r\n 3\r\n 4\r\n"}},
     [](Storage& storage) {
       rewrite_data_file(storage, "C:\\SALES.DAT", [](DataReader& in, DataWriter& out) {
         omit_from_passes(in, out, 2, 1, 1);
       });
     }},
    // The New File names File Two: File Two is read and replaced in one task.
    {"Merge",
     {{"ONE.DAT", " 1\r\n 2\r\n"}, {"TWO.DAT", " 3\r\n 4\r\n"}},
     [](Storage& storage) { merge_files(storage, "C:\\ONE.DAT", "C:\\TWO.DAT", "C:\\TWO.DAT"); }},
    {"Back-up over an earlier one",
     {{"SALES.DAT", " 1\r\n 2\r\n"}, {"SALES.BAK", " 9\r\n"}},
     [](Storage& storage) { back_up(storage, "C:\\SALES.DAT", "C:\\SALES.BAK"); }},
    // A file with a second name is overwritten in place, so that both keep leading to it.
    {"Add To, overwritten in place",
     {{"SALES.DAT", " 1\r\n 2\r\n"}, {"LINK.DAT", " 1\r\n 2\r\n"}},
     [](Storage& storage) {
       rewrite_data_file(storage, "C:\\SALES.DAT", [](DataReader& in, DataWriter& out) {
         add_to_passes(in, out, std::vector<double>{5, 6});
       });
     },
     {{"LINK.DAT", "SALES.DAT"}},
     false,
     true},
    {"Omit From, overwritten in place",
     {{"SALES.DAT", " 1\r\n 2\r\n 3\r\n 4\r\n"}, {"LINK.DAT", " 1\r\n 2\r\n 3\r\n 4\r\n"}},
     [](Storage& storage) {
       rewrite_data_file(storage, "C:\\SALES.DAT", [](DataReader& in, DataWriter& out) {
         omit_from_passes(in, out, 1, 1, 1);
       });
     },
     {{"LINK.DAT", "SALES.DAT"}},
     false,
     true},
    {"Create",
     {{"OTHER.DAT", " 9\r\n"}},
     [](Storage& storage) {
       create_data_file(storage, "C:\\NEW.DAT", std::vector<double>{1, 2});
     },
     {},
     true},
    {"List over an earlier listing",
     {{"SALES.DAT", " 1\r\n 2\r\n"}, {"SALES.LST", "an earlier listing\n"}},
     [](Storage& storage) {
       write_listing(storage, "C:\\SALES.DAT", "C:\\SALES.LST", 1, std::tm{});
     }},
    {"Back-up over an earlier one, overwritten in place",
     {{"SALES.DAT", " 1\r\n 2\r\n"}, {"SALES.BAK", " 9\r\n"}, {"OLD.BAK", " 9\r\n"}},
     [](Storage& storage) { back_up(storage, "C:\\SALES.DAT", "C:\\SALES.BAK"); },
     {{"OLD.BAK", "SALES.BAK"}},
     false,
     true},
};

TEST(WritingTasks, AKilledTaskLeavesTheOldOrTheNewFilesAndNothingToPileUp) {
  for (const auto& c : kRewrites) {
    for (const bool unnamed : {true, false}) crash_at_every_operation(c, unnamed);
  }
}

}  // namespace
}  // namespace korvanel
