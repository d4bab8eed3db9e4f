#include "rewrite.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "add_to.h"
#include "child_process.h"
#include "data_file.h"
#include "failure_walk.h"
#include "faulty_file_system.h"
#include "number_format.h"
#include "omit_from.h"
#include "rewrites.h"
#include "signals.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

using testing::file_text;
using testing::file_values;
using testing::write_file;

using testing::add_to;
using testing::data_text;
using testing::FaultyFileSystem;
using testing::FileOp;
using testing::names_under;
using testing::omit_from;
using testing::TestApp;
using testing::Values;

using testing::in_child;

TEST(Rewrite, AddToCopiesEveryValueThenWritesTheNewOnes) {
  const struct { const char* full_path; } table[] = {{"C:\\DATA\\SALES."}, {"C:DATA/SALES."}};
  for (const auto& [full_path] : table) {
    TestApp t;
    std::filesystem::create_directory(t.dir.path() / "DATA");
    const auto data = t.dir.path() / "DATA" / "SALES";
    // Written by another program: the rewrite leaves every value in the suite's format.
    write_file(data, "1.50\r\n  -2\n3D2 +4\r\n\r\n\x1A \r\n");
    add_to(t.app, full_path, {7, -8.25, 0});
    EXPECT_EQ(file_text(data), " 1.5\r\n-2\r\n 300\r\n 4\r\n 7\r\n-8.25\r\n 0\r\n") << full_path;
    EXPECT_EQ(names_under(t.dir.path()), (std::set<std::string>{"DATA", "DATA/SALES"}));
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
    EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
  }
}

TEST(Rewrite, OmitFromARangeTheFileDoesNotHoldFailsAndChangesNothing) {
  for (int first : {4, 5}) {
    TestApp t;
    const std::string text = data_text({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    write_file(t.dir.path() / "SALES.DAT", text);
    EXPECT_THROW(omit_from(t.app, "C:\\SALES.DAT", 3, first, 5), DiskError);
    EXPECT_EQ(file_text(t.dir.path() / "SALES.DAT"), text);
    EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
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
    EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
  }
  TestApp t;
  write_file(t.dir.path() / "SALES.DAT", data_text({1}));
  EXPECT_NO_THROW(check_changeable(t.app, "C:\\SALES.DAT"));
  for (const char* path : {"C:\\MISSING.DAT", "Q:\\SALES.DAT", "C:\\"}) {
    EXPECT_THROW(check_changeable(t.app, path), DiskError) << path;
  }
}

// Sets or clears one of the file system's own flags (append-only, immutable) of a file or
// directory; false where the file system keeps no such flag.
bool set_flag(const std::filesystem::path& path, int flag, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int flags = 0;
  const bool done =
      fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
      (flags = on ? flags | flag : flags & ~flag, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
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
      EXPECT_EQ(names_under(directory), std::set<std::string>{"SALES.DAT"});
    }
  }
}

TEST(Rewrite, ADataFileThatIsAPipeIsRefusedNotWaitedOn) {
  TestApp t;
  ASSERT_EQ(::mkfifo((t.dir.path() / "SALES.DAT").c_str(), 0600), 0);
  EXPECT_THROW(add_to(t.app, "C:\\SALES.DAT", {1}), DiskError);
  EXPECT_THROW(open_data_file(t.app, "C:\\SALES.DAT"), DiskError);
  EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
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
      EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
    } else {
      EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{}) << row.change;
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
    const auto before = names_under(t.dir.path());
    EXPECT_THROW(add_to(t.app, row.full_path, {2}), DiskError) << row.full_path;
    EXPECT_EQ(names_under(t.dir.path()), before) << row.full_path;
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
    EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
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
    const auto failed_ops = testing::walk_failure_points(
        unnamed,
        [&](TestApp& t) {
          write_file(t.dir.path() / "SALES.DAT", old_text);
          ::chmod((t.dir.path() / "SALES.DAT").c_str(), 0640);
        },
        [](Storage& storage) { add_to(storage, "C:\\SALES.DAT", {-1}); },
        [&](TestApp& t, const testing::FailurePoint& point) {
          const auto data = t.dir.path() / "SALES.DAT";
          // A failure that is no disk error (clearing leftovers, the close and the
          // directory sync after the rename) must leave the rewrite whole.
          if (point.reported) {
            EXPECT_EQ(file_text(data), old_text);
          } else {
            EXPECT_EQ(file_values(data), new_values);
          }
          EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
          EXPECT_EQ(std::filesystem::status(data).permissions(), std::filesystem::perms(0640));
        });
    // A name that cannot be made (link, create_new) is tried again under another.
    EXPECT_EQ(failed_ops,
              (std::set<FileOp>{FileOp::open_directory, FileOp::hold, FileOp::status,
                                FileOp::may_replace, FileOp::open_read, FileOp::attributes,
                                FileOp::file_status, FileOp::read, FileOp::write, FileOp::writeback,
                                FileOp::sync, FileOp::set_attributes, FileOp::rename}))
        << "unnamed " << unnamed;
  }
}

// Add To as the program does it: the check that reads every value, then the rewrite.
void checked_add_to(Storage& storage, std::string_view full_path, const Values& added) {
  const std::optional<FileStatus> written_form = check_values(storage, full_path);
  rewrite_data_file(
      storage, full_path,
      [&](DataReader& data, DataWriter& temporary) { add_to_passes(data, temporary, added); },
      nullptr, written_form ? &*written_form : nullptr);
}

// The file a rewrite that formats every value writes: those of `text`, then `added`.
std::string formatted_after_adding(const std::string& text, const Values& added) {
  TestApp t;
  write_file(t.dir.path() / "SALES.DAT", text);
  rewrite_data_file(t.app, "C:\\SALES.DAT", [&](DataReader& in, DataWriter& out) {
    while (!in.at_end()) out.write(in.read());
    for (double value : added) out.write(value);
  });
  return file_text(t.dir.path() / "SALES.DAT");
}

// A file all in the written form, still the version its check read, is copied by the
// kernel, and the new records are appended; any other file is copied value by value. The
// file comes out byte for byte the same either way, also where the kernel copies nothing.
TEST(Rewrite, AddToCopiesAFileAllInTheWrittenFormWithTheKernel) {
  std::string many;
  for (int i = 0; i < 5000; ++i) many += format_value(i % 7 == 0 ? -i / 8.0 : i * 1.01) + "\r\n";
  const struct {
    const char* what;
    std::string text;
    bool written_form;
  } table[] = {
      {"few decimals", many, true},
      {"long digits and exponents", " 0.30000000000000004\r\n-1e+16\r\n 1.5e-05\r\n 7\r\n", true},
      {"empty", "", true},
      {"a trailing zero", " 1.50\r\n 2\r\n", false},
      {"LF alone", " 1\n 2\n", false},
      {"a blank line at the end", many + "\r\n", false},
      {"a Ctrl+Z at the end", " 1\r\n\x1A", false},
      {"no line end after the last value", " 1\r\n 2", false},
      {"a D exponent", " 1D2\r\n", false},
  };
  const Values added = {7, -8.25};
  for (const auto& row : table) {
    const std::string expected = formatted_after_adding(row.text, added);
    for (const bool kernel_copies : {true, false}) {
      SCOPED_TRACE(std::string(row.what) + (kernel_copies ? "" : ", no kernel copies"));
      auto owned = std::make_unique<FaultyFileSystem>();
      FaultyFileSystem& fs = *owned;
      fs.kernel_copies = kernel_copies;
      TestApp t(std::move(owned));
      write_file(t.dir.path() / "SALES.DAT", row.text);
      EXPECT_EQ(check_values(t.app, "C:\\SALES.DAT").has_value(), row.written_form);
      checked_add_to(t.app, "C:\\SALES.DAT", added);
      EXPECT_EQ(file_text(t.dir.path() / "SALES.DAT"), expected);
      EXPECT_EQ(fs.calls(FileOp::copy) > 0, kernel_copies && row.written_form && !row.text.empty());
      EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
    }
  }
}

// The check reads every value, before and after the first line not in the written form,
// and a value that cannot be read is the disk error wherever it stands.
TEST(Rewrite, TheCheckReadsEveryValue) {
  const struct {
    std::string text;
    bool readable;
    bool written_form;
  } table[] = {
      {" 1\r\n-2.5\r\n", true, true},
      {"1.50\r\n 2\r\n 3\r\n", true, false},
      {" 1\r\n 2\r\nhello\r\n", false, false},
      {"1.50\r\n 2\r\nhello\r\n", false, false},
      {"1.50\r\n 2\r\n\x1A 3\r\n", false, false},
      {" 1\r\n 2\r\n\x1A 3\r\n", false, false},
      {" 1\n 2\n 3x\n", false, false},
      {" 1\r\n 2\r\n\x1A\r\n", true, false},
  };
  for (const auto& row : table) {
    TestApp t;
    write_file(t.dir.path() / "SALES.DAT", row.text);
    if (!row.readable) {
      EXPECT_THROW(check_values(t.app, "C:\\SALES.DAT"), DiskError) << row.text;
      continue;
    }
    EXPECT_EQ(check_values(t.app, "C:\\SALES.DAT").has_value(), row.written_form) << row.text;
  }
}

// Whatever was done to the file between the check and the rewrite, down to its
// permission bits or its contents with the modification time put back, the rewrite
// copies it value by value: its bytes may no longer be those the check read.
TEST(Rewrite, AFileChangedSinceTheCheckIsCopiedValueByValue) {
  const std::string checked_text = " 1.5\r\n 2\r\n 3\r\n";
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> change;
  } table[] = {
      {"appended to",
       [](const std::filesystem::path& data) { std::ofstream(data, std::ios::app) << "4.0\r\n"; }},
      {"rewritten in place, its time put back",
       [](const std::filesystem::path& data) {
         struct stat before {};
         ::stat(data.c_str(), &before);
         std::fstream(data, std::ios::in | std::ios::out | std::ios::binary) << "1.50\r\n";
         const timespec times[] = {before.st_atim, before.st_mtim};
         ::utimensat(AT_FDCWD, data.c_str(), times, 0);
       }},
      {"replaced by another file",
       [](const std::filesystem::path& data) {
         write_file(data.parent_path() / "OTHER", "1.50\r\n 2\r\n 3\r\n");
         std::filesystem::rename(data.parent_path() / "OTHER", data);
       }},
      {"its permission bits changed",
       [](const std::filesystem::path& data) { ::chmod(data.c_str(), 0640); }},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    auto owned = std::make_unique<FaultyFileSystem>();
    FaultyFileSystem& fs = *owned;
    TestApp t(std::move(owned));
    const auto data = t.dir.path() / "SALES.DAT";
    write_file(data, checked_text);
    const std::optional<FileStatus> written_form = check_values(t.app, "C:\\SALES.DAT");
    ASSERT_TRUE(written_form.has_value());
    row.change(data);
    const std::string expected = formatted_after_adding(file_text(data), {9});
    rewrite_data_file(
        t.app, "C:\\SALES.DAT",
        [](DataReader& in, DataWriter& out) { add_to_passes(in, out, Values{9}); }, nullptr,
        &*written_form);
    EXPECT_EQ(file_text(data), expected);
    EXPECT_EQ(fs.calls(FileOp::copy), 0);
  }
}

// Each file operation of Add To's check and kernel copy made to fail in turn, a copy
// failing half way among them: the data file stays as it was, byte for byte, with nothing
// left beside it, or the new records are in it.
TEST(Rewrite, EveryFailurePointOfTheKernelCopyLeavesTheDataFileAsItWas) {
  std::string old_text;
  Values new_values;
  for (int i = 0; i < 3000; ++i) {
    old_text += format_value(i * 0.25) + "\r\n";  // 24 KiB: copied in several steps
    new_values.push_back(i * 0.25);
  }
  new_values.push_back(-1);
  for (const bool unnamed : {true, false}) {
    const auto failed_ops = testing::walk_failure_points(
        unnamed, [&](TestApp& t) { write_file(t.dir.path() / "SALES.DAT", old_text); },
        [](Storage& storage) { checked_add_to(storage, "C:\\SALES.DAT", {-1}); },
        [&](TestApp& t, const testing::FailurePoint& point) {
          const auto data = t.dir.path() / "SALES.DAT";
          if (point.reported) {
            EXPECT_EQ(file_text(data), old_text);
          } else {
            EXPECT_EQ(file_values(data), new_values);
          }
          EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
        });
    EXPECT_TRUE(failed_ops.count(FileOp::copy) && failed_ops.count(FileOp::writeback) &&
                failed_ops.count(FileOp::read) && failed_ops.count(FileOp::rename))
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
  EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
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
  EXPECT_EQ(names_under(t.dir.path()), std::set<std::string>{"SALES.DAT"});
}

}  // namespace
}  // namespace korvanel
