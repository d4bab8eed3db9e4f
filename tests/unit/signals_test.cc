#include "signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"

namespace korvanel {
namespace {

using testing::in_child;

std::vector<int> ending_signals() {
  std::vector<int> list = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                           SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) list.push_back(s);
  return list;
}

TEST(Signals, EverySignalThatWouldEndTheProgramOnlySetsTheFlagAndWakesTheKeyWait) {
  for (int s : ending_signals()) {
    SCOPED_TRACE(std::to_string(s) + " " + strsignal(s));
    const int status = in_child([s] {
      signals::install();
      if (::raise(s) != 0) return 2;
      char byte = 0;
      if (::read(signals::wake_fd(), &byte, 1) != 1) return 3;
      return signals::pending_termination() == s ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
  }
}

TEST(Signals, TheFirstEndingSignalIsTheOneActedOn) {
  const int status = in_child([] {
    signals::install();
    ::raise(SIGUSR1);
    ::raise(SIGTERM);
    return signals::pending_termination() == SIGUSR1 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

// Only where a shell with job control could continue it does a stop stop the process;
// elsewhere (an orphaned process group) the kernel discards it, and the terminal need not
// be handed back for it.
TEST(Signals, AStopIsPossibleOnlyWhereAShellCouldContinueIt) {
  struct Case {
    const char* what;
    bool own_session;    // the child starts a session of its own
    bool in_grandchild;  // asked by a child of that child, in its group
    bool possible;
  };
  for (const Case& c : {Case{"a job of its own", false, false, true},
                        Case{"a job's second process", false, true, true},
                        Case{"a session of its own", true, false, false},
                        Case{"a session's second process", true, true, false}}) {
    SCOPED_TRACE(c.what);
    const int status = in_child([&c] {
      if (c.own_session ? ::setsid() < 0 : ::setpgid(0, 0) != 0) return 2;
      if (!c.in_grandchild) return signals::stop_possible() ? 1 : 0;
      const pid_t pid = ::fork();
      if (pid == 0) ::_exit(signals::stop_possible() ? 1 : 0);
      int status = 0;
      ::waitpid(pid, &status, 0);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    });
    EXPECT_EQ(status, c.possible ? 1 : 0);
  }
}

// A file to write in a child, removed at the end of the test.
class TempFile {
 public:
  TempFile() {
    std::string pattern = "/tmp/korvanel-signals-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    path_ = pattern;
  }
  ~TempFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes past a file size limit of 1,000 bytes: 0 when the write fails with EFBIG.
int write_past_the_file_size_limit(const std::string& path) {
  const rlimit limit{1000, 1000};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return 3;
  const std::string bytes(1500, 'x');
  const ssize_t first = ::write(fd, bytes.data(), bytes.size());  // up to the limit
  const ssize_t second = ::write(fd, bytes.data(), bytes.size());
  return first == 1000 && second == -1 && errno == EFBIG ? 0 : 4;
}

TEST(Signals, AWritePastTheFileSizeLimitFailsAsAnyFailedWriteInsteadOfEndingTheProgram) {
  TempFile file;
  EXPECT_EQ(in_child([&] {
              signals::install();
              return write_past_the_file_size_limit(file.path());
            }),
            0);
  // What the set-up prevents: the default action ends the program mid-write.
  EXPECT_EQ(in_child([&] { return write_past_the_file_size_limit(file.path()); }), 128 + SIGXFSZ);
}

TEST(Signals, UninstallPutsBackTheDispositionsFoundForTheNextProgram) {
  for (int s : {SIGXFSZ, SIGTERM, SIGUSR1}) {
    SCOPED_TRACE(strsignal(s));
    EXPECT_EQ(in_child([s] {
                signals::install();
                signals::uninstall();
                ::raise(s);
                return 0;
              }),
              128 + s);
  }
  // A signal ignored when the program started stays ignored.
  EXPECT_EQ(in_child([] {
              ::signal(SIGUSR2, SIG_IGN);
              signals::install();
              signals::uninstall();
              ::raise(SIGUSR2);
              return 0;
            }),
            0);
}

}  // namespace
}  // namespace korvanel
