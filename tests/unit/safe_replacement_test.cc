#include "safe_replacement.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "child_process.h"
#include "data_file.h"
#include "faulty_file_system.h"
#include "rewrite.h"
#include "rewrites.h"
#include "signals.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

using testing::add_to;
using testing::data_text;
using testing::FaultyFileSystem;
using testing::file_text;
using testing::file_values;
using testing::FileOp;
using testing::in_child;
using testing::names_in;
using testing::names_under;
using testing::omit_from;
using testing::status_of;
using testing::TempDir;
using testing::TestApp;
using testing::Values;
using testing::write_file;

std::string hex(unsigned long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%llx", value);
  return buffer;
}

namespace fs = std::filesystem;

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
  for (const std::string& name : std::vector<std::string>{
           "DUMMY.DAT", "DUMMY.DAT.0123", "DUMMY.DAT.0123456789ABCDEF", "DUMMY.dat." + tag,
           "DUMMY.DA." + tag, "SALES.DAT." + tag, "DUMMY.DAT." + tag + "0"}) {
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

// The value of a POSIX access control list, as the kernel keeps it in an extended
// attribute: the owner, one named user, the group, the mask and others.
std::string access_control_list(uid_t named_user) {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const Entry entries[] = {
      {0x01, 6, ~0u}, {0x02, 6, named_user}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
  std::string value("\x02\x00\x00\x00", 4);
  value.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return value;
}

std::string extended_attribute(const std::filesystem::path& path, const char* name) {
  char buffer[256];
  const ssize_t n = ::getxattr(path.c_str(), name, buffer, sizeof buffer);
  return n < 0 ? "(none)" : std::string(buffer, static_cast<size_t>(n));
}

TEST(SafeReplacement, KeepsThePermissionBits) {
  const struct {
    mode_t mode, umask;
  } table[] = {{0640, 0077}, {0666, 0022}, {0600, 0}, {0620, 0022}, {04755, 0}};
  for (const auto& row : table) {
    TestApp t;
    const auto data = t.dir.path() / "SALES.DAT";
    write_file(data, " 1\r\n");
    ::chmod(data.c_str(), row.mode);
    const mode_t saved = ::umask(row.umask);
    add_to(t.app, "C:\\SALES.DAT", {2});
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, row.mode) << std::oct << row.mode;
    EXPECT_EQ(file_values(data), (Values{1, 2}));
  }
}

// A replaced file stays its owner's, in its group, with its access control list: a
// group-shared file rewritten by another member (or by root) is not taken from the group.
TEST(SafeReplacement, KeepsOwnerGroupAndExtendedAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TestApp t;
  const auto data = t.dir.path() / "SALES.DAT";
  write_file(data, data_text({1, 2}));
  ASSERT_EQ(::chown(data.c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(data.c_str(), 0660), 0);
  const std::string acl = access_control_list(4321);
  const bool has_acl =
      ::setxattr(data.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const bool has_user = ::setxattr(data.c_str(), "user.note", "kept", 4, 0) == 0;
  struct stat before {};
  ASSERT_EQ(::stat(data.c_str(), &before), 0);

  add_to(t.app, "C:\\SALES.DAT", {3});
  struct stat after {};
  ASSERT_EQ(::stat(data.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // really replaced
  EXPECT_EQ(after.st_uid, 1234u);
  EXPECT_EQ(after.st_gid, 5678u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  if (has_acl) {
    EXPECT_EQ(extended_attribute(data, "system.posix_acl_access"), acl);
  }
  if (has_user) {
    EXPECT_EQ(extended_attribute(data, "user.note"), "kept");
  }
  EXPECT_EQ(file_values(data), (Values{1, 2, 3}));
}

// An ordinary user's rewrite keeps the extended attributes too, which only a file its
// owner may write can be given; a co-worker's file in a sticky directory, which no
// rename of the user's may replace, is overwritten in place and stays the co-worker's;
// a data file in a directory closed to the user is refused before any work, not after
// the records are typed.
TEST(SafeReplacement, AnOrdinaryUserKeepsAttributesAndIsRefusedWhereTheDirectoryIsClosed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t kUser = 1234;
  constexpr gid_t kStaff = 50;
  TestApp t;
  ASSERT_EQ(::chown(t.dir.path().c_str(), kUser, kUser), 0);
  const auto open = t.dir.path() / "OPEN";
  const auto closed = t.dir.path() / "CLOSED";
  const auto sticky = t.dir.path() / "STICKY";
  for (const auto& [directory, mode, owner] :
       {std::tuple{open, 0755, kUser}, {closed, 0555, kUser}, {sticky, 01777, uid_t{0}}}) {
    std::filesystem::create_directory(directory);
    ASSERT_EQ(::chown(directory.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(directory.c_str(), mode), 0);
  }
  const struct {
    std::filesystem::path file;
    uid_t owner;
    gid_t group;
    bool replaceable;
  } table[] = {{open / "SALES.DAT", kUser, kUser, true},
               {closed / "SALES.DAT", kUser, kUser, false},
               {sticky / "SALES.DAT", 4321, kStaff, true}};
  for (const auto& row : table) {
    write_file(row.file, data_text({1}));
    ASSERT_EQ(::chown(row.file.c_str(), row.owner, row.group), 0);
    ASSERT_EQ(::chmod(row.file.c_str(), 0660), 0);
  }
  const bool has_user = ::setxattr(table[0].file.c_str(), "user.note", "kept", 4, 0) == 0;
  const int status = in_child([&] {
    const gid_t groups[] = {kStaff};
    if (::setgroups(1, groups) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) return 10;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
      const std::string path =
          "C:\\" + table[i].file.parent_path().filename().string() + "\\SALES.DAT";
      const auto succeeds = [](const auto& work) {
        try {
          work();
          return true;
        } catch (const DiskError&) {
          return false;
        }
      };
      // Refused by the check made before any work, and by the rewrite itself.
      if (succeeds([&] { check_changeable(t.app, path); }) != table[i].replaceable ||
          succeeds([&] { add_to(t.app, path, {2}); }) != table[i].replaceable) {
        code |= 1 << i;
      }
    }
    return code;
  });
  EXPECT_EQ(status, 0) << "bit i: row i was not as expected";
  EXPECT_EQ(file_values(table[0].file), (Values{1, 2}));
  if (has_user) {
    EXPECT_EQ(extended_attribute(table[0].file, "user.note"), "kept");
  }
  EXPECT_EQ(file_text(table[1].file), data_text({1}));
  EXPECT_EQ(file_values(table[2].file), (Values{1, 2}));
  struct stat st {};
  ASSERT_EQ(::stat(table[2].file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, kStaff);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
}

// A co-worker's change leaves the file as its owner had it. Where the co-worker's new
// file could not keep the owner, the group or an attribute only root may set, the file
// itself is overwritten: nothing of it changes but its contents.
TEST(SafeReplacement, ACoWorkersChangeLeavesTheFileAsItsOwnerHadIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  constexpr uid_t kOwner = 1234;
  constexpr uid_t kCoWorker = 4321;
  constexpr gid_t kStaff = 50;
  const struct {
    const char* what;
    uid_t directory_owner;
    gid_t directory_group;
    mode_t directory_mode;
    gid_t file_group;
    mode_t file_mode;
    bool access_list;  // one that lets the co-worker write the file
  } table[] = {
      {"an access control list, in the co-worker's directory", kCoWorker, kCoWorker, 0755, kOwner,
       0600, true},
      {"a group's file in the group's directory", 0, kStaff, 02775, kStaff, 0660, false},
  };
  for (const auto& row : table) {
    TestApp t;
    ASSERT_EQ(::chmod(t.dir.path().c_str(), 0711), 0);
    const auto directory = t.dir.path() / "SHARED";
    std::filesystem::create_directory(directory);
    ASSERT_EQ(::chown(directory.c_str(), row.directory_owner, row.directory_group), 0);
    ASSERT_EQ(::chmod(directory.c_str(), row.directory_mode), 0);
    const auto data = directory / "SALES.DAT";
    write_file(data, data_text({1}));
    ASSERT_EQ(::chown(data.c_str(), kOwner, row.file_group), 0);
    ASSERT_EQ(::chmod(data.c_str(), row.file_mode), 0);
    const std::string acl = access_control_list(kCoWorker);
    if (row.access_list) {
      ASSERT_EQ(::setxattr(data.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
          << row.what;
    }
    const bool trusted = ::setxattr(data.c_str(), "trusted.note", "kept", 4, 0) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(data.c_str(), &before), 0);

    const int status = in_child([&] {
      const gid_t groups[] = {kStaff};
      if (::setgroups(1, groups) != 0 || ::setgid(kCoWorker) != 0 || ::setuid(kCoWorker) != 0) {
        return 10;
      }
      check_changeable(t.app, "C:\\SHARED\\SALES.DAT");
      add_to(t.app, "C:\\SHARED\\SALES.DAT", {2});
      return 0;
    });
    EXPECT_EQ(status, 0) << row.what;
    struct stat after {};
    ASSERT_EQ(::stat(data.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << row.what;
    EXPECT_EQ(after.st_uid, kOwner) << row.what;
    EXPECT_EQ(after.st_gid, row.file_group) << row.what;
    EXPECT_EQ(after.st_mode, before.st_mode) << row.what;
    if (row.access_list) {
      EXPECT_EQ(extended_attribute(data, "system.posix_acl_access"), acl) << row.what;
    }
    if (trusted) {
      EXPECT_EQ(extended_attribute(data, "trusted.note"), "kept") << row.what;
    }
    EXPECT_EQ(file_values(data), (Values{1, 2})) << row.what;
    EXPECT_EQ(names_under(directory), std::set<std::string>{"SALES.DAT"}) << row.what;
  }
}

// Another program holding the directory for longer than the wait: nothing is written.
TEST(SafeReplacement, AHoldNotObtainedInTimeIsADiskError) {
  TestApp t;
  t.app.hold_timeout = std::chrono::milliseconds(100);
  write_file(t.dir.path() / "SALES.DAT", data_text({1}));
  const int held = ::open(t.dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_THROW(add_to(t.app, "C:\\SALES.DAT", {2}), DiskError);
  EXPECT_EQ(file_text(t.dir.path() / "SALES.DAT"), data_text({1}));
  ::close(held);
  add_to(t.app, "C:\\SALES.DAT", {2});
  EXPECT_EQ(file_values(t.dir.path() / "SALES.DAT"), (Values{1, 2}));
}

// Waiting for the hold nothing has been written: a termination signal ends the wait at
// once rather than after it, let alone after a rewrite the user no longer sees.
TEST(SafeReplacement, ATerminationSignalEndsTheWaitForTheHold) {
  TestApp t;
  t.app.hold_timeout = std::chrono::seconds(30);
  write_file(t.dir.path() / "SALES.DAT", data_text({1}));
  const int held = ::open(t.dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    signals::install();
    t.app.interruption = {signals::wake_fd(), signals::pending_termination, signals::drain};
    try {
      add_to(t.app, "C:\\SALES.DAT", {2});
    } catch (const Terminated& t) {
      ::_exit(t.signal_number == SIGHUP ? 0 : 1);
    } catch (...) {
    }
    ::_exit(2);
  }
  // Once the child waits (in poll between tries of flock), it is sent SIGHUP.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::ifstream syscall("/proc/" + std::to_string(child) + "/syscall");
    std::string number;
    if (syscall >> number && number == "7") break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the rewrite never waited";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto sent = std::chrono::steady_clock::now();
  ::kill(child, SIGHUP);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(file_text(t.dir.path() / "SALES.DAT"), data_text({1}));
  ::close(held);
}

TEST(SafeReplacement, ADataFileNamedLikeTheTemporaryFileKeepsItsValues) {
  TestApp t;
  std::filesystem::create_directory(t.dir.path() / "DATA");
  const auto data = t.dir.path() / "DATA" / "DUMMY.DAT";
  write_file(data, data_text({1, 2, 3, 4}));
  // Files of the user's under names such as temporary files take.
  const std::vector<std::string> users = {"DUMMY.DAT.0123456789abcdef",
                                          "DUMMY.DAT.1-0123456789abcdef", "DUMMY.FIL.5"};
  for (const auto& name : users) write_file(t.dir.path() / "DATA" / name, "a file of the user's");
  ::chmod(data.c_str(), 0640);

  add_to(t.app, "C:\\DATA\\DUMMY.DAT", {5});
  EXPECT_EQ(file_values(data), (Values{1, 2, 3, 4, 5}));
  omit_from(t.app, "C:\\DATA\\DUMMY.DAT", 1, 2, 3);
  EXPECT_EQ(file_values(data), (Values{1, 4, 5}));

  std::set<std::string> expected = {"DATA", "DATA/DUMMY.DAT"};
  for (const auto& name : users) {
    expected.insert("DATA/" + name);
    EXPECT_EQ(file_text(t.dir.path() / "DATA" / name), "a file of the user's");
  }
  EXPECT_EQ(names_under(t.dir.path()), expected);
  EXPECT_EQ(std::filesystem::status(data).permissions(), std::filesystem::perms(0640));
}

TEST(SafeReplacement, ATemporaryNameThatLinksToTheDataFileNeverEmptiesIt) {
  for (const bool symbolic : {false, true}) {
    TestApp t;
    const auto data = t.dir.path() / "SALES.DAT";
    write_file(data, data_text({1, 2, 3}));
    if (symbolic) {
      std::filesystem::create_symlink("SALES.DAT", t.dir.path() / "DUMMY.DAT");
    } else {
      std::filesystem::create_hard_link(data, t.dir.path() / "DUMMY.DAT");
    }
    add_to(t.app, "C:\\SALES.DAT", {4});
    EXPECT_EQ(file_values(data), (Values{1, 2, 3, 4})) << symbolic;
    omit_from(t.app, "C:\\SALES.DAT", 1, 1, 1);
    EXPECT_EQ(file_values(data), (Values{2, 3, 4})) << symbolic;
  }
}

TEST(SafeReplacement, AnExistingDummyDatIsNeverTouched) {
  // Left by a program that was killed, or a data file of the user's, or a link: the
  // rewrite goes through another name and leaves it as it is.
  for (const char* kind : {"file", "pipe", "link to another file", "link to nothing"}) {
    TestApp t;
    const auto data = t.dir.path() / "SALES.DAT";
    const auto dummy = t.dir.path() / "DUMMY.DAT";
    write_file(data, data_text({1, 2}));
    write_file(t.dir.path() / "OTHER.TXT", "not to be touched");
    const std::string_view k = kind;
    if (k == "file") {
      write_file(dummy, data_text({5, 6}));
    } else if (k == "pipe") {
      ASSERT_EQ(::mkfifo(dummy.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink(k == "link to nothing" ? "NOWHERE" : "OTHER.TXT", dummy);
    }
    const auto before = std::filesystem::symlink_status(dummy).type();
    add_to(t.app, "C:\\SALES.DAT", {3});
    EXPECT_EQ(file_values(data), (Values{1, 2, 3})) << kind;
    EXPECT_EQ(file_text(t.dir.path() / "OTHER.TXT"), "not to be touched") << kind;
    EXPECT_EQ(std::filesystem::symlink_status(dummy).type(), before) << kind;
    if (k == "file") {
      EXPECT_EQ(file_values(dummy), (Values{5, 6}));
    }
    EXPECT_EQ(names_under(t.dir.path()),
              (std::set<std::string>{"DUMMY.DAT", "OTHER.TXT", "SALES.DAT"}))
        << kind;
  }
}

TEST(SafeReplacement, ASymbolicLinkToTheDataFileStaysALinkToTheNewContents) {
  TestApp t;
  std::filesystem::create_directory(t.dir.path() / "REAL");
  const auto real = t.dir.path() / "REAL" / "SALES.DAT";
  write_file(real, data_text({1, 2}));
  std::filesystem::create_symlink(real, t.dir.path() / "SALES.DAT");
  add_to(t.app, "C:\\SALES.DAT", {3});
  EXPECT_TRUE(std::filesystem::is_symlink(t.dir.path() / "SALES.DAT"));
  EXPECT_EQ(file_values(real), (Values{1, 2, 3}));
}

// Two programs rewriting one file: the second waits for the first and then reads what
// it wrote, so neither update is lost.
TEST(SafeReplacement, RewritesInOneDirectoryComeOneAfterTheOther) {
  TestApp t;
  const auto sales = t.dir.path() / "SALES.DAT";
  write_file(sales, data_text({1}));
  int inside[2], go_on[2];
  ASSERT_EQ(::pipe(inside), 0);
  ASSERT_EQ(::pipe(go_on), 0);
  std::fflush(nullptr);
  const pid_t first = ::fork();
  if (first == 0) {
    int status = 1;
    try {
      rewrite_data_file(t.app, "C:\\SALES.DAT", [&](DataReader& in, DataWriter& out) {
        add_to_passes(in, out, std::vector<double>{10});
        char c = 0;
        if (::write(inside[1], &c, 1) != 1 || ::read(go_on[0], &c, 1) != 1) ::_exit(3);
      });
      status = 0;
    } catch (...) {
    }
    ::_exit(status);
  }
  char c = 0;
  ASSERT_EQ(::read(inside[0], &c, 1), 1);
  const pid_t second = ::fork();
  if (second == 0) {
    int status = 1;
    try {
      add_to(t.app, "C:\\SALES.DAT", {20});
      status = 0;
    } catch (...) {
    }
    ::_exit(status);
  }
  // The first goes on once the second waits for the directory (between tries of flock,
  // system call 73 on x86-64, it sleeps in poll, 7), or, were there no waiting, once the
  // second has finished.
  int second_status = -1;
  bool second_ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    if (::waitpid(second, &second_status, WNOHANG) == second) {
      second_ended = true;
      break;
    }
    std::ifstream syscall("/proc/" + std::to_string(second) + "/syscall");
    std::string number;
    if (syscall >> number && (number == "73" || number == "7")) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << "the second rewrite neither waited nor ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(second_ended) << "the second rewrite did not wait for the first";
  ASSERT_EQ(::write(go_on[1], &c, 1), 1);
  int first_status = -1;
  ASSERT_EQ(::waitpid(first, &first_status, 0), first);
  if (!second_ended) {
    ASSERT_EQ(::waitpid(second, &second_status, 0), second);
  }
  EXPECT_TRUE(WIFEXITED(first_status) && WEXITSTATUS(first_status) == 0);
  EXPECT_TRUE(WIFEXITED(second_status) && WEXITSTATUS(second_status) == 0);
  EXPECT_EQ(file_values(sales), (Values{1, 10, 20}));
  EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
  for (int fd : {inside[0], inside[1], go_on[0], go_on[1]}) ::close(fd);
}

TEST(SafeReplacement, SyncsTheDirectoryTheDataFileIsIn) {
  for (const bool linked : {false, true}) {
    auto owned = std::make_unique<FaultyFileSystem>();
    FaultyFileSystem& fs = *owned;
    TestApp t(std::move(owned));
    std::filesystem::create_directory(t.dir.path() / "REAL");
    write_file(t.dir.path() / "REAL" / "SALES.DAT", data_text({1}));
    if (linked) std::filesystem::create_symlink("REAL/SALES.DAT", t.dir.path() / "SALES.DAT");
    add_to(t.app, linked ? "C:\\SALES.DAT" : "C:\\REAL\\SALES.DAT", {2});
    struct stat real {};
    ASSERT_EQ(::stat((t.dir.path() / "REAL").c_str(), &real), 0);
    EXPECT_EQ(fs.synced_directories, (std::vector<FileIdentity>{{real.st_dev, real.st_ino}}))
        << linked;
  }
}

}  // namespace
}  // namespace korvanel
