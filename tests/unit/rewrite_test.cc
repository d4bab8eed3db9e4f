#include "rewrite.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data_file.h"
#include "faulty_file_system.h"
#include "number_format.h"
#include "signals.h"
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

void add_to(App& app, std::string_view full_path, Values added) {
  rewrite_data_file(app, full_path, [&](DataReader& data, DataWriter& temporary) {
    add_to_passes(data, temporary, added);
  });
}

void omit_from(App& app, std::string_view full_path, int fields, int first, int last) {
  rewrite_data_file(app, full_path, [&](DataReader& data, DataWriter& temporary) {
    omit_from_passes(data, temporary, fields, first, last);
  });
}

// Runs `body` in a child process, for what must not touch this one (limits, signal
// handlers); its return value is the child's exit status.
int in_child(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 100;
    try {
      status = body();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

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
    EXPECT_TRUE(t.app.disk_errors.armed());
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
  } table[] = {{0640, 0077}, {0666, 0022}, {0600, 0}, {0444, 0022}};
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

TEST(Rewrite, ADataFileNamedLikeTheTemporaryFileKeepsItsValues) {
  TestApp t;
  std::filesystem::create_directory(t.dir.path() / "DATA");
  const auto data = t.dir.path() / "DATA" / "DUMMY.DAT";
  write_file(data, data_text({1, 2, 3, 4}));
  // A file of the user's under the first name the temporary file would take.
  const std::string users = "DUMMY.DAT." + std::to_string(::getpid()) + "-0";
  write_file(t.dir.path() / "DATA" / users, "a file of the user's");
  ::chmod(data.c_str(), 0640);

  add_to(t.app, "C:\\DATA\\DUMMY.DAT", {5});
  EXPECT_EQ(file_values(data), (Values{1, 2, 3, 4, 5}));
  omit_from(t.app, "C:\\DATA\\DUMMY.DAT", 1, 2, 3);
  EXPECT_EQ(file_values(data), (Values{1, 4, 5}));

  EXPECT_EQ(listing(t.dir.path()),
            (std::set<std::string>{"DATA", "DATA/DUMMY.DAT", "DATA/" + users}));
  EXPECT_EQ(file_text(t.dir.path() / "DATA" / users), "a file of the user's");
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

TEST(Rewrite, AnotherRewriteTakingTheTemporaryNameMakesThisOneFail) {
  TestApp t;
  const auto data = t.dir.path() / "SALES.DAT";
  const auto dummy = t.dir.path() / "DUMMY.DAT";
  write_file(data, data_text({1, 2}));
  EXPECT_THROW(rewrite_data_file(t.app, "C:\\SALES.DAT",
                                 [&](DataReader& in, DataWriter& out) {
                                   add_to_passes(in, out, std::vector<double>{3});
                                   // as a second rewrite in this directory would
                                   std::filesystem::remove(dummy);
                                   write_file(dummy, " 9\r\n");
                                 }),
               DiskError);
  EXPECT_EQ(file_values(data), (Values{1, 2}));
  EXPECT_EQ(file_text(dummy), " 9\r\n");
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
  // The first goes on once the second waits for the directory (flock is system call 73
  // on x86-64), or, were there no waiting, once the second has finished.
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
    if (syscall >> number && number == "73") break;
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
    EXPECT_EQ(fs.synced_directories,
              std::vector<std::filesystem::path>{
                  std::filesystem::canonical(t.dir.path() / "REAL")})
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

// Each file operation of the rewrite is made to fail in turn: the data file stays as it
// was, byte for byte, and no temporary file is left. Only the directory sync comes after
// the one atomic rename, when the new contents are already in place.
TEST(Rewrite, EveryFailurePointLeavesTheDataFileAsItWas) {
  std::string old_text;
  Values old_values;
  for (int i = 0; i < 20000; ++i) {
    old_text += std::to_string(i) + ".500\n";  // not the suite's format: a rewrite changes it
    old_values.push_back(i + 0.5);
  }
  Values new_values = old_values;
  new_values.push_back(-1);
  std::set<FileOp> failed_ops;
  for (int k = 1;; ++k) {
    auto owned = std::make_unique<FaultyFileSystem>();
    FaultyFileSystem& fs = *owned;
    TestApp t(std::move(owned));
    const auto data = t.dir.path() / "SALES.DAT";
    write_file(data, old_text);
    ::chmod(data.c_str(), 0640);
    fs.fail_at(FileOp::any, k);
    try {
      add_to(t.app, "C:\\SALES.DAT", {-1});
    } catch (const DiskError&) {
      ASSERT_TRUE(fs.failed().has_value()) << k;
      const FileOp op = *fs.failed();
      failed_ops.insert(op);
      EXPECT_EQ(file_text(data), old_text) << "operation " << k;
      EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"}) << "operation " << k;
      EXPECT_EQ(std::filesystem::status(data).permissions(), std::filesystem::perms(0640));
      continue;
    }
    // A failure that is no disk error (the directory sync after the rename, a DUMMY.DAT
    // that cannot be looked at before it is made) must leave the rewrite whole.
    if (fs.failed().has_value()) {
      EXPECT_EQ(file_values(data), new_values) << "operation " << k;
      EXPECT_EQ(listing(t.dir.path()), std::set<std::string>{"SALES.DAT"}) << "operation " << k;
      continue;
    }
    // Past the last operation: nothing failed, and the rewrite is whole.
    EXPECT_FALSE(fs.failed().has_value());
    EXPECT_EQ(file_values(data), new_values);
    EXPECT_EQ(k, fs.calls(FileOp::any) + 1);
    break;
  }
  // A failed create is no disk error: the name is cleared and the file made once more.
  EXPECT_EQ(failed_ops, (std::set<FileOp>{FileOp::open_read, FileOp::resolve, FileOp::permissions,
                                          FileOp::identity, FileOp::lock, FileOp::read,
                                          FileOp::write, FileOp::sync, FileOp::close,
                                          FileOp::replace}));
}

TEST(Rewrite, ATemporaryFileThatCannotBeRemovedIsLeftAfterTheFailure) {
  auto owned = std::make_unique<FaultyFileSystem>();
  FaultyFileSystem& fs = *owned;
  TestApp t(std::move(owned));
  write_file(t.dir.path() / "SALES.DAT", " 1\r\n");
  fs.fail_at(FileOp::replace, 1);
  fs.fail_at(FileOp::remove, 1);
  EXPECT_THROW(add_to(t.app, "C:\\SALES.DAT", {2}), DiskError);
  EXPECT_EQ(file_text(t.dir.path() / "SALES.DAT"), " 1\r\n");
  // Harmless: the next rewrite in this directory overwrites it.
  EXPECT_EQ(file_text(t.dir.path() / "DUMMY.DAT"), " 1\r\n 2\r\n");
}

// A real full disk, by way of the file size limit.
TEST(Rewrite, AFileSizeLimitReachedWhileWritingLeavesTheFileAsItWas) {
  TestApp t;
  const auto data = t.dir.path() / "SALES.DAT";
  const std::string text = data_text(Values(50000, -1.25));  // 350,000 bytes
  write_file(data, text);
  const int status = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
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
