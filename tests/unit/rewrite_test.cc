#include "rewrite.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "add_to.h"
#include "data_file.h"
#include "faulty_file_system.h"
#include "omit_from.h"
#include "number_format.h"
#include "signals.h"
#include "child_process.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

using testing::file_text;
using testing::file_values;
using testing::write_file;

using testing::FaultyFileSystem;
using testing::FileOp;
using testing::TestApp;
using Values = std::vector<double>;

std::string data_text(const Values& values) {
  std::string text;
  for (double value : values) text += format_value(value) + "\r\n";
  return text;
}

// Every name under `directory`, with the directories in it.
std::set<std::string> listing(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    names.insert(entry.path().lexically_relative(directory).string());
  }
  return names;
}

void add_to(Storage& storage, std::string_view full_path, Values added) {
  rewrite_data_file(storage, full_path, [&](DataReader& data, DataWriter& temporary) {
    add_to_passes(data, temporary, added);
  });
}

void omit_from(Storage& storage, std::string_view full_path, int fields, int first, int last) {
  rewrite_data_file(storage, full_path, [&](DataReader& data, DataWriter& temporary) {
    omit_from_passes(data, temporary, fields, first, last);
  });
}

using testing::in_child;

TEST(Rewrite, AddToCopiesEveryValueThenWritesTheNewOnes) {
  const struct {
    const char* full_path;
  } table[] = {{"C:\\DATA\\SALES."}, {"C:DATA/SALES."}};
  for (const auto& [full_path] : table) {
    TestApp t;
    std::filesystem::create_directory(t.dir.path() / "DATA");
    const auto data = t.dir.path() / "DATA" / "SALES";
    // Written by another program: the rewrite leaves every value in the suite's format.
    write_file(data, "1.50\r\n  -2\n3D2 +4\r\n\r\n\x1A \r\n");
    add_to(t.app, full_path, {7, -8.25, 0});
    EXPECT_EQ(file_text(data), " 1.5\r\n-2\r\n 300\r\n 4\r\n 7\r\n-8.25\r\n 0\r\n") << full_path;
    EXPECT_EQ(listing(t.dir.path()), (std::set<std::string>{"DATA", "DATA/SALES"}));
  }
}

TEST(Rewrite, AddToAZeroByteFileWritesOnlyTheNewValues) {
  TestApp t;
  write_file(t.dir.path() / "EMPTY.DAT", "");
  add_to(t.app, "C:\\EMPTY.DAT", {1, 2, 3});
  EXPECT_EQ(file_values(t.dir.path() / "EMPTY.DAT"), (Values{1, 2, 3}));
}

TEST(Rewrite, OmitFromDropsTheRecordRange) {
  const Values twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const struct {
    int fields, first, last;
    Values left;
  } table[] = {
      {3, 2, 3, {1, 2, 3, 10, 11, 12}},          {3, 1, 1, {4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {3, 4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9}},    {3, 1, 4, {}},
      {1, 5, 7, {1, 2, 3, 4, 8, 9, 10, 11, 12}}, {2, 2, 5, {1, 2, 11, 12}},
      {5, 2, 2, {1, 2, 3, 4, 5, 11, 12}},  // a file that does not fit: the rest is copied
  };
  for (const auto& row : table) {
    TestApp t;
    write_file(t.dir.path() / "SALES.DAT", data_text(twelve));
    omit_from(t.app, "C:\\SALES.DAT", row.fields, row.first, row.last);
    EXPECT_EQ(file_values(t.dir.path() / "SALES.DAT"), row.left)
        << row.fields << " " << row.first << " " << row.last;
    EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"});
  }
}

TEST(Rewrite, OmitFromARangeTheFileDoesNotHoldFailsAndChangesNothing) {
  for (int first : {4, 5}) {
    TestApp t;
    const std::string text = data_text({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    write_file(t.dir.path() / "SALES.DAT", text);
    EXPECT_THROW(omit_from(t.app, "C:\\SALES.DAT", 3, first, 5), DiskError);
    EXPECT_EQ(file_text(t.dir.path() / "SALES.DAT"), text);
    EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"});
  }
}

TEST(Rewrite, KeepsEveryValueOfALargeFile) {
  TestApp t;
  Values values;
  for (int i = 0; i < 200000; ++i) values.push_back(i % 3 == 0 ? -i : i / 7.0);
  write_file(t.dir.path() / "BIG.DAT", data_text(values));
  add_to(t.app, "C:\\BIG.DAT", {0.5, -0.5});
  values.insert(values.end(), {0.5, -0.5});
  EXPECT_EQ(file_values(t.dir.path() / "BIG.DAT"), values);
}

TEST(Rewrite, KeepsThePermissionBits) {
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

// A file that may not be written is not replaced behind its owner's back, also by root,
// who may write anything that has a write bit at all.
TEST(Rewrite, AReadOnlyDataFileIsRefusedBeforeAnyWork) {
  for (const mode_t mode : {0444, 0400, 0555}) {
    TestApp t;
    const auto data = t.dir.path() / "SALES.DAT";
    write_file(data, data_text({1, 2}));
    ::chmod(data.c_str(), mode);
    EXPECT_THROW(check_changeable(t.app, "C:\\SALES.DAT"), DiskError) << std::oct << mode;
    EXPECT_THROW(add_to(t.app, "C:\\SALES.DAT", {3}), DiskError) << std::oct << mode;
    EXPECT_EQ(file_text(data), data_text({1, 2}));
    EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"});
  }
  TestApp t;
  write_file(t.dir.path() / "SALES.DAT", data_text({1}));
  EXPECT_NO_THROW(check_changeable(t.app, "C:\\SALES.DAT"));
  for (const char* path : {"C:\\MISSING.DAT", "Q:\\SALES.DAT", "C:\\"}) {
    EXPECT_THROW(check_changeable(t.app, path), DiskError) << path;
  }
}

// The value of a POSIX access control list, as the kernel keeps it in an extended
// attribute: the owner, one named user, the group, the mask and others.
std::string access_control_list(uid_t named_user) {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, named_user}, {0x04, 4, ~0u},
                           {0x10, 6, ~0u}, {0x20, 4, ~0u}};
  std::string value("\x02\x00\x00\x00", 4);
  value.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return value;
}

std::string extended_attribute(const std::filesystem::path& path, const char* name) {
  char buffer[256];
  const ssize_t n = ::getxattr(path.c_str(), name, buffer, sizeof buffer);
  return n < 0 ? "(none)" : std::string(buffer, static_cast<size_t>(n));
}

// A replaced file stays its owner's, in its group, with its access control list: a
// group-shared file rewritten by another member (or by root) is not taken from the group.
TEST(Rewrite, KeepsOwnerGroupAndExtendedAttributes) {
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
TEST(Rewrite, AnOrdinaryUserKeepsAttributesAndIsRefusedWhereTheDirectoryIsClosed) {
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
      const std::string path = "C:\\" + table[i].file.parent_path().filename().string() +
                               "\\SALES.DAT";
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
TEST(Rewrite, ACoWorkersChangeLeavesTheFileAsItsOwnerHadIt) {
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
      {"an access control list, in the co-worker's directory", kCoWorker, kCoWorker, 0755,
       kOwner, 0600, true},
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
    EXPECT_EQ(listing(directory), std::set<std::string>{"SALES.DAT"}) << row.what;
  }
}

// Sets or clears one of the file system's own flags (append-only, immutable) of a file or
// directory; false where the file system keeps no such flag.
bool set_flag(const std::filesystem::path& path, int flag, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int flags = 0;
  const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                    (flags = on ? flags | flag : flags & ~flag,
                     ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd >= 0) ::close(fd);
  return done;
}

// An append-only file would take the new records only to lose them at the end, and an
// immutable one (or a directory that is either) could not be changed at all: each is
// refused before anything is typed or checked.
TEST(Rewrite, AnAppendOnlyOrImmutableFileOrDirectoryIsRefusedBeforeAnyWork) {
  if (::geteuid() != 0) GTEST_SKIP() << "setting a file's append-only flag needs root";
  for (const int flag : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
    for (const bool on_directory : {false, true}) {
      TestApp t;
      const auto directory = t.dir.path() / "DATA";
      std::filesystem::create_directory(directory);
      write_file(directory / "SALES.DAT", data_text({1}));
      const auto flagged = on_directory ? directory : directory / "SALES.DAT";
      if (!set_flag(flagged, flag, true)) GTEST_SKIP() << "the file system keeps no such flags";
      EXPECT_THROW(check_changeable(t.app, "C:\\DATA\\SALES.DAT"), DiskError)
          << flag << " " << on_directory;
      EXPECT_THROW(add_to(t.app, "C:\\DATA\\SALES.DAT", {2}), DiskError)
          << flag << " " << on_directory;
      EXPECT_TRUE(set_flag(flagged, flag, false));
      EXPECT_EQ(file_text(directory / "SALES.DAT"), data_text({1}));
      EXPECT_EQ(listing(directory), std::set<std::string>{"SALES.DAT"});
    }
  }
}

// Another program holding the directory for longer than the wait: nothing is written.
TEST(Rewrite, AHoldNotObtainedInTimeIsADiskError) {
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
TEST(Rewrite, ATerminationSignalEndsTheWaitForTheHold) {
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

TEST(Rewrite, ADataFileNamedLikeTheTemporaryFileKeepsItsValues) {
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
  EXPECT_EQ(listing(t.dir.path()), expected);
  EXPECT_EQ(std::filesystem::status(data).permissions(), std::filesystem::perms(0640));
}

TEST(Rewrite, ATemporaryNameThatLinksToTheDataFileNeverEmptiesIt) {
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

TEST(Rewrite, AnExistingDummyDatIsNeverTouched) {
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
    EXPECT_EQ(listing(t.dir.path()), (std::set<std::string>{"DUMMY.DAT", "OTHER.TXT", "SALES.DAT"}))
        << kind;
  }
}

TEST(Rewrite, ADataFileThatIsAPipeIsRefusedNotWaitedOn) {
  TestApp t;
  ASSERT_EQ(::mkfifo((t.dir.path() / "SALES.DAT").c_str(), 0600), 0);
  EXPECT_THROW(add_to(t.app, "C:\\SALES.DAT", {1}), DiskError);
  EXPECT_THROW(open_data_file(t.app, "C:\\SALES.DAT"), DiskError);
  EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"});
}

TEST(Rewrite, ASymbolicLinkToTheDataFileStaysALinkToTheNewContents) {
  TestApp t;
  std::filesystem::create_directory(t.dir.path() / "REAL");
  const auto real = t.dir.path() / "REAL" / "SALES.DAT";
  write_file(real, data_text({1, 2}));
  std::filesystem::create_symlink(real, t.dir.path() / "SALES.DAT");
  add_to(t.app, "C:\\SALES.DAT", {3});
  EXPECT_TRUE(std::filesystem::is_symlink(t.dir.path() / "SALES.DAT"));
  EXPECT_EQ(file_values(real), (Values{1, 2, 3}));
}

// Another program, one that does not take the directory's hold, changes the data file
// while it is copied: the rewrite is abandoned rather than lose what that program wrote.
TEST(Rewrite, ADataFileChangedWhileItIsCopiedIsLeftToTheOtherProgram) {
  const struct {
    const char* change;
    const char* after;  // what the other program leaves, and the rewrite must keep
  } table[] = {
      {"append", " 1\r\n 2\r\n 9\r\n"},
      {"replace", " 7\r\n"},
      {"remove", nullptr},
  };
  for (const auto& row : table) {
    TestApp t;
    const auto data = t.dir.path() / "SALES.DAT";
    write_file(data, data_text({1, 2}));
    const std::string_view change = row.change;
    EXPECT_THROW(rewrite_data_file(t.app, "C:\\SALES.DAT",
                                   [&](DataReader& in, DataWriter& out) {
                                     add_to_passes(in, out, std::vector<double>{3});
                                     if (change == "append") {
                                       std::ofstream(data, std::ios::app) << " 9\r\n";
                                     } else if (change == "replace") {
                                       write_file(t.dir.path() / "NEW", " 7\r\n");
                                       std::filesystem::rename(t.dir.path() / "NEW", data);
                                     } else {
                                       std::filesystem::remove(data);
                                     }
                                   }),
                 DiskError)
        << row.change;
    if (row.after) {
      EXPECT_EQ(file_text(data), row.after) << row.change;
      EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"});
    } else {
      EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{}) << row.change;
    }
  }
}

// The version of the file Omit From checked is the one it deletes from, or nothing is
// deleted.
TEST(Rewrite, AFileThatIsNoLongerTheOneCheckedIsNotRewritten) {
  TestApp t;
  const auto data = t.dir.path() / "SALES.DAT";
  write_file(data, data_text({1, 2, 3, 4}));
  const auto checked = open_data_file(t.app, "C:\\SALES.DAT").opened_as();
  ASSERT_TRUE(checked);
  // Another file of as many values put in its place.
  write_file(t.dir.path() / "OTHER", data_text({5, 6, 7, 8}));
  std::filesystem::rename(t.dir.path() / "OTHER", data);
  const auto omit = [&](const FileStatus& version) {
    rewrite_data_file(
        t.app, "C:\\SALES.DAT",
        [&](DataReader& in, DataWriter& out) { omit_from_passes(in, out, 1, 1, 1); }, &version);
  };
  EXPECT_THROW(omit(*checked), DiskError);
  EXPECT_EQ(file_values(data), (Values{5, 6, 7, 8}));
  // The same file written to since, its size changed.
  const auto rechecked = open_data_file(t.app, "C:\\SALES.DAT").opened_as();
  std::ofstream(data, std::ios::app) << " 9\r\n";
  EXPECT_THROW(omit(*rechecked), DiskError);
  EXPECT_EQ(file_values(data), (Values{5, 6, 7, 8, 9}));
  omit(*open_data_file(t.app, "C:\\SALES.DAT").opened_as());
  EXPECT_EQ(file_values(data), (Values{6, 7, 8, 9}));
}

// Two programs rewriting one file: the second waits for the first and then reads what
// it wrote, so neither update is lost.
TEST(Rewrite, RewritesInOneDirectoryComeOneAfterTheOther) {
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
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the second rewrite neither waited nor ended";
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
  EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"});
  for (int fd : {inside[0], inside[1], go_on[0], go_on[1]}) ::close(fd);
}

TEST(Rewrite, SyncsTheDirectoryTheDataFileIsIn) {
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

TEST(Rewrite, ADataFileThatCannotBeOpenedCreatesNothing) {
  const struct {
    const char* full_path;
  } table[] = {
      {"C:\\DATA\\MISSING.DAT"},
      {"C:\\NODIR\\SALES.DAT"},
      {"Q:\\SALES.DAT"},
      {"C:\\DATA"},  // a directory is not a data file
  };
  for (const auto& row : table) {
    TestApp t;
    std::filesystem::create_directory(t.dir.path() / "DATA");
    write_file(t.dir.path() / "DATA" / "SALES.DAT", " 1\r\n");
    const auto before = listing(t.dir.path());
    EXPECT_THROW(add_to(t.app, row.full_path, {2}), DiskError) << row.full_path;
    EXPECT_EQ(listing(t.dir.path()), before) << row.full_path;
    EXPECT_EQ(file_text(t.dir.path() / "DATA" / "SALES.DAT"), " 1\r\n");
  }
}

TEST(Rewrite, AValueThatCannotBeReadLeavesTheFileAsItWas) {
  Values many(100000, 1.25);
  const std::string good = data_text(many);
  for (const std::string& text : {"abc\r\n" + good, good + "1.2.3\r\n" + good, good + "nan\r\n",
                                  good + "1e999\r\n", std::string("--1\r\n")}) {
    TestApp t;
    write_file(t.dir.path() / "SALES.DAT", text);
    EXPECT_THROW(add_to(t.app, "C:\\SALES.DAT", {2}), DiskError);
    EXPECT_EQ(file_text(t.dir.path() / "SALES.DAT"), text);
    EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"});
  }
}

// Each file operation of the rewrite is made to fail in turn, on a file system that can
// make files with no name and on one that cannot: the data file stays as it was, byte for
// byte, and no temporary file is left. Only what comes after the one atomic rename may
// fail without undoing the rewrite.
TEST(Rewrite, EveryFailurePointLeavesTheDataFileAsItWas) {
  std::string old_text;
  Values old_values;
  for (int i = 0; i < 20000; ++i) {
    old_text += std::to_string(i) + ".500\n";  // not the suite's format: a rewrite changes it
    old_values.push_back(i + 0.5);
  }
  Values new_values = old_values;
  new_values.push_back(-1);
  for (const bool unnamed : {true, false}) {
    std::set<FileOp> failed_ops;
    for (int k = 1;; ++k) {
      auto owned = std::make_unique<FaultyFileSystem>();
      FaultyFileSystem& fs = *owned;
      fs.unnamed_files = unnamed;
      TestApp t(std::move(owned));
      const auto data = t.dir.path() / "SALES.DAT";
      write_file(data, old_text);
      ::chmod(data.c_str(), 0640);
      fs.fail_at(FileOp::any, k);
      try {
        add_to(t.app, "C:\\SALES.DAT", {-1});
      } catch (const DiskError&) {
        ASSERT_TRUE(fs.failed().has_value()) << k;
        failed_ops.insert(*fs.failed());
        EXPECT_EQ(file_text(data), old_text) << "operation " << k;
        EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"}) << "operation " << k;
        EXPECT_EQ(std::filesystem::status(data).permissions(), std::filesystem::perms(0640));
        continue;
      }
      // A failure that is no disk error (clearing leftovers, the close and the directory
      // sync after the rename) must leave the rewrite whole.
      EXPECT_EQ(file_values(data), new_values) << "operation " << k;
      EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"}) << "operation " << k;
      EXPECT_EQ(std::filesystem::status(data).permissions(), std::filesystem::perms(0640));
      if (!fs.failed().has_value()) {
        // Past the last operation: nothing failed.
        EXPECT_EQ(k, fs.calls(FileOp::any) + 1);
        break;
      }
    }
    // A name that cannot be made (link, create_new) is tried again under another.
    EXPECT_EQ(failed_ops, (std::set<FileOp>{FileOp::open_directory, FileOp::hold, FileOp::status,
                                            FileOp::may_replace, FileOp::open_read,
                                            FileOp::attributes, FileOp::file_status, FileOp::read,
                                            FileOp::write, FileOp::sync, FileOp::set_attributes,
                                            FileOp::rename}))
        << "unnamed " << unnamed;
  }
}

// A real full disk, by way of the file size limit.
TEST(Rewrite, AFileSizeLimitReachedWhileWritingLeavesTheFileAsItWas) {
  TestApp t;
  const auto data = t.dir.path() / "SALES.DAT";
  const std::string text = data_text(Values(50000, -1.25));  // 350,000 bytes
  write_file(data, text);
  const int status = in_child([&] {
    signals::install();  // the programs' own set-up ignores SIGXFSZ
    const rlimit limit{200000, 200000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    try {
      add_to(t.app, "C:\\SALES.DAT", {2});
    } catch (const DiskError&) {
      return 0;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(file_text(data), text);
  EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"});
}

// The termination signals only set a flag: a rewrite under way is completed, and the
// program acts on the signal at its next key wait.
TEST(Rewrite, TerminationSignalsDoNotCutARewriteShort) {
  TestApp t;
  const auto data = t.dir.path() / "SALES.DAT";
  Values values;
  for (int i = 0; i < 30000; ++i) values.push_back(i * 0.25);
  write_file(data, data_text(values));
  const int status = in_child([&] {
    signals::install();
    int copied = 0;
    rewrite_data_file(t.app, "C:\\SALES.DAT", [&](DataReader& in, DataWriter& out) {
      ::raise(SIGTERM);
      while (!in.at_end()) {
        out.write(in.read());
        if (++copied == 15000) {
          ::raise(SIGINT);
          ::raise(SIGHUP);
        }
      }
      ::raise(SIGTERM);
      out.write(-1);
    });
    return signals::pending_termination() == SIGTERM ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
  values.push_back(-1);
  EXPECT_EQ(file_values(data), values);
  EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"});
}

}  // namespace
}  // namespace korvanel
