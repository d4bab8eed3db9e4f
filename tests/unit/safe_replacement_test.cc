#include "safe_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "add_to.h"
#include "backup.h"
#include "create.h"
#include "data_file.h"
#include "faulty_file_system.h"
#include "listing.h"
#include "merge.h"
#include "omit_from.h"
#include "rename.h"
#include "rewrite.h"
#include "test_app.h"
#include "test_files.h"
#include "writing_tasks.h"

namespace korvanel {
namespace {

using testing::FaultyFileSystem;
using testing::FileOp;
using testing::file_text;
using testing::TempDir;
using testing::TestApp;
using testing::write_file;

std::set<std::string> names_in(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

FileStatus status_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  FileStatus s;
  s.identity = {st.st_dev, st.st_ino};
  s.mode = st.st_mode;
  s.owner = st.st_uid;
  s.links = st.st_nlink;
  return s;
}

std::string hex(unsigned long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%llx", value);
  return buffer;
}

namespace fs = std::filesystem;

// Another user's link, planted in a directory of theirs or in a sticky one, at the name a
// program writes or in the directory's path, leads no program anywhere: the disk error,
// nothing written, the link as it was. As root, with the links and the directory given
// to another user; otherwise the test's own links stand for another's, the file system
// walking for a user they do not belong to.
TEST(SafeReplacement, AnotherUsersLinkLeadsNoWriterAnywhere) {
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
TEST(SafeReplacement, TheUsersOwnLinksLeadWhereTheyPoint) {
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
TEST(SafeReplacement, AFileWithASecondNameIsOverwrittenInPlace) {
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
    EXPECT_EQ(names_in(t.dir.path()).size(), what == "add" || what == "omit" ? 2u : 3u)
        << what;
  }
}

// An overwrite that a killed program left unfinished is finished by the next program
// that opens the file, from the complete copy it left, and only from a copy its own
// user, root or the file's owner left: any other could have been planted.
TEST(SafeReplacement, AnUnfinishedOverwriteIsFinishedByTheNextProgram) {
  TestApp t;
  const fs::path data = t.dir.path() / "SALES.DAT";
  write_file(data, " 1\r\n 2\r\n 3\r\n 4\r\n");  // as a kill half way left it
  const fs::path copy = t.dir.path() / overwrite_copy_name(status_of(data).identity.inode);
  write_file(copy, " 1\r\n 2\r\n");
  ::chmod(copy.c_str(), 0600);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(copy.c_str(), 1234, 1234), 0);
    EXPECT_THROW(open_data_file(t.app, "C:\\SALES.DAT"), DiskError) << "another user's copy";
    EXPECT_EQ(file_text(data), " 1\r\n 2\r\n 3\r\n 4\r\n");
    ASSERT_EQ(::chown(copy.c_str(), 0, 0), 0);
  }
  DataReader reader = open_data_file(t.app, "C:\\SALES.DAT");
  EXPECT_EQ(reader.read(), 1);
  EXPECT_EQ(reader.read(), 2);
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(file_text(data), " 1\r\n 2\r\n");
  EXPECT_EQ(names_in(t.dir.path()), std::set<std::string>{"SALES.DAT"});
}

// Only what a replacement itself left is ever taken for a leftover: its names and its
// marks together, never a name alone.
TEST(SafeReplacement, RecognisesOnlyItsOwnLeftovers) {
  TempDir dir;
  const auto make = [&](const std::string& name, mode_t mode) {
    write_file(dir.path() / name, "x");
    ::chmod((dir.path() / name).c_str(), mode);
    return status_of(dir.path() / name);
  };
  const uid_t me = ::geteuid();
  const std::string tag = "0123456789abcdef";
  const FileStatus fresh = make("DUMMY.DAT." + tag, 0);
  EXPECT_TRUE(is_leftover("DUMMY.DAT." + tag, fresh, me));
  EXPECT_TRUE(is_leftover("DUMMY.FIL." + tag, fresh, me));
  EXPECT_FALSE(is_leftover("DUMMY.DAT." + tag, fresh, me + 1)) << "another user's";
  EXPECT_FALSE(is_leftover("DUMMY.DAT." + tag, make("A", 0644), me)) << "permission bits";
  for (const std::string& name : std::vector<std::string>{"DUMMY.DAT", "DUMMY.DAT.0123", "DUMMY.DAT.0123456789ABCDEF",
                                 "DUMMY.dat." + tag, "DUMMY.DA." + tag, "SALES.DAT." + tag,
                                 "DUMMY.DAT." + tag + "0"}) {
    EXPECT_FALSE(is_leftover(name, fresh, me)) << name;
  }
  // Named after its own inode: with any permission bits, but only that inode.
  const FileStatus named = make("B", 0640);
  const std::string own = "DUMMY.DAT." + hex(named.identity.inode) + "-" + tag;
  EXPECT_TRUE(is_leftover(own, named, me));
  EXPECT_FALSE(is_leftover("DUMMY.DAT." + hex(named.identity.inode + 1) + "-" + tag, named, me));
  EXPECT_FALSE(is_leftover(own, status_of(dir.path()), me)) << "a directory";
  ::link((dir.path() / "B").c_str(), (dir.path() / "C").c_str());
  EXPECT_FALSE(is_leftover(own, status_of(dir.path() / "B"), me)) << "a file with another name";
}

// Where the new file has a name while it is written, and the replacement fails in a way
// that leaves it (its removal failing too), the next replacement there clears it.
TEST(SafeReplacement, ALeftoverIsClearedByTheNextReplacement) {
  auto owned = std::make_unique<FaultyFileSystem>();
  FaultyFileSystem& fs = *owned;
  fs.unnamed_files = false;
  TestApp t(std::move(owned));
  const auto data = t.dir.path() / "SALES.DAT";
  write_file(data, " 1\r\n");
  write_file(t.dir.path() / "DUMMY.DAT.0123456789abcdef", "a file of the user's");
  fs.fail_at(FileOp::rename, 2);  // the first names the new file after its inode
  fs.fail_at(FileOp::remove, 1);
  const auto add = [&](double value) {
    rewrite_data_file(t.app, "C:\\SALES.DAT", [&](DataReader& in, DataWriter& out) {
      add_to_passes(in, out, std::vector<double>{value});
    });
  };
  EXPECT_THROW(add(2), DiskError);
  EXPECT_EQ(file_text(data), " 1\r\n");
  EXPECT_EQ(names_in(t.dir.path()).size(), 3u);
  add(3);
  EXPECT_EQ(file_text(data), " 1\r\n 3\r\n");
  EXPECT_EQ(names_in(t.dir.path()),
            (std::set<std::string>{"SALES.DAT", "DUMMY.DAT.0123456789abcdef"}));
}

// Where no file had the name when the hold was taken, one that another program (one that
// does not take the hold) puts there meanwhile is never replaced.
TEST(SafeReplacement, AFileThatAppearedUnderANewNameIsNeverReplaced) {
  for (const bool unnamed : {true, false}) {
    auto owned = std::make_unique<FaultyFileSystem>();
    owned->unnamed_files = unnamed;
    TestApp t(std::move(owned));
    SafeReplacement replacement(t.app, "C:\\NEW.DAT", "DAT");
    DataWriter writer(t.app.disk_errors, replacement.begin(replacement.attributes_or(0644)));
    writer.write(1);
    writer.finish();
    write_file(t.dir.path() / "NEW.DAT", "another program's");
    EXPECT_THROW(replacement.commit(SafeReplacement::Commit::Replace), DiskError) << unnamed;
    EXPECT_EQ(file_text(t.dir.path() / "NEW.DAT"), "another program's") << unnamed;
  }
}

// A task that changes files in one directory, and what must hold after it is killed.
struct CrashCase {
  const char* name;
  std::map<std::string, std::string> before;  // the directory's files and their contents
  std::function<void(Storage&)> task;
  // Second names of files of `before` (new name, file): their contents are kept in place.
  std::vector<std::pair<std::string, std::string>> links = {};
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
    TestApp t;
    set_up(c, t.dir.path());
    c.task(t.app);
    after = contents_of(t.dir.path());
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
    ASSERT_NO_THROW(c.task(t.app)) << c.name << " after a kill at operation " << k;
    for (const auto& name : names_in(t.dir.path())) {
      EXPECT_FALSE(is_leftover(name, status_of(t.dir.path() / name), ::geteuid()))
          << c.name << " left " << name << " after a kill at operation " << k;
    }
  }
}

const CrashCase kRewrites[] = {
    {"Add To",
     {{"SALES.DAT", " 1\r\n 2\r\n 3\r\n 4\r\n"}, {"OTHER.DAT", " 9\r\n"}},
     [](Storage& storage) {
       rewrite_data_file(storage, "C:\\SALES.DAT", [](DataReader& in, DataWriter& out) {
         add_to_passes(in, out, std::vector<double>{5, 6});
       });
     }},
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
     {{"LINK.DAT", "SALES.DAT"}}},
    {"Omit From, overwritten in place",
     {{"SALES.DAT", " 1\r\n 2\r\n 3\r\n 4\r\n"}, {"LINK.DAT", " 1\r\n 2\r\n 3\r\n 4\r\n"}},
     [](Storage& storage) {
       rewrite_data_file(storage, "C:\\SALES.DAT", [](DataReader& in, DataWriter& out) {
         omit_from_passes(in, out, 1, 1, 1);
       });
     },
     {{"LINK.DAT", "SALES.DAT"}}},
    {"Back-up over an earlier one, overwritten in place",
     {{"SALES.DAT", " 1\r\n 2\r\n"}, {"SALES.BAK", " 9\r\n"}, {"OLD.BAK", " 9\r\n"}},
     [](Storage& storage) { back_up(storage, "C:\\SALES.DAT", "C:\\SALES.BAK"); },
     {{"OLD.BAK", "SALES.BAK"}}},
};

TEST(SafeReplacement, AKilledRewriteLeavesTheOldOrTheNewFileAndNothingToPileUp) {
  for (const auto& c : kRewrites) {
    for (const bool unnamed : {true, false}) crash_at_every_operation(c, unnamed);
  }
}

}  // namespace
}  // namespace korvanel
