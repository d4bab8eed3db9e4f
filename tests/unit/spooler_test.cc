/*
 * Tests PrintSpooler and run_command with a StandInSpooler, whose modes script how lpstat and lp
 * behave and whose written files record lp's arguments and input and the pid of any process left
 * sleeping. A table of cases checks the outcome when the tools print, fail, are missing or hang.
 * Other tests check the environment a command starts in and that an interrupt read from a key pipe
 * ends a command and everything it started at once. The last test checks how each kind of ending
 * is reported.
 */
#include "spooler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "stand_in_spooler.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

using testing::StandInSpooler;
using testing::TempDir;
using Lpstat = StandInSpooler::Lpstat;
using Lp = StandInSpooler::Lp;
using Kind = PrintOutcome::Kind;

// Each command is allowed one second, so the hanging cases end quickly; those cases also check
// that the call took at least this long.
constexpr std::chrono::milliseconds kShortLimit{1000};

// Whether the process ends within a few seconds (or has ended already).
bool ends_soon(pid_t pid) {
  // A pidfd becomes readable when its process ends; if it cannot be opened because the process is
  // already gone (ESRCH), that counts as ended.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;
  pollfd watched{fd, POLLIN, 0};
  // Waits at most 5000 milliseconds for the pidfd to become readable.
  const bool ended = ::poll(&watched, 1, 5000) == 1;
  ::close(fd);
  return ended;
}

TEST(PrintSpooler, SendsTheFileToTheDefaultDestinationOrSaysWhyNot) {
  const struct Case {
    const char* what;
    Lpstat lpstat;
    Lp lp;
    Kind kind;
    // Empty by default; only the failure cases carry a reason.
    const char* reason = "";
  } table[] = {
      {"printed", Lpstat::Default, Lp::Prints, Kind::Printed},
      {"lp writes more than a pipe holds", Lpstat::Default, Lp::Floods, Kind::Printed},
      {"no default destination", Lpstat::NoDefault, Lp::Prints, Kind::NoSpooler},
      {"a default that lp would take for an option", Lpstat::OptionLike, Lp::Prints,
       Kind::NoSpooler},
      {"lpstat fails", Lpstat::Fails, Lp::Prints, Kind::NoSpooler},
      {"no lpstat", Lpstat::Missing, Lp::Prints, Kind::NoSpooler},
      {"no lp", Lpstat::Default, Lp::Missing, Kind::NoSpooler},
      {"lp fails", Lpstat::Default, Lp::Fails, Kind::Failed,
       "lp: The printer or class does not exist."},
      {"lp fails without a word", Lpstat::Default, Lp::FailsSilently, Kind::Failed,
       "THE PRINT SPOOLER FAILED (STATUS 3)"},
      {"lp hangs", Lpstat::Default, Lp::Hangs, Kind::Failed, "THE PRINT SPOOLER DID NOT ANSWER"},
      {"lpstat hangs", Lpstat::Hangs, Lp::Prints, Kind::Failed, "THE PRINT SPOOLER DID NOT ANSWER"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    TempDir files;
    // Each case prints a fresh file in its own temporary directory.
    const auto listing = files.path() / "SALES.LST";
    testing::write_file(listing, "the listing\n");
    StandInSpooler spooler(c.lpstat, c.lp);

    const auto started = std::chrono::steady_clock::now();
    const PrintOutcome outcome = PrintSpooler(kShortLimit).print(listing);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.destination, c.kind == Kind::Printed ? "office" : "");
    EXPECT_EQ(outcome.reason, c.reason);
    // Only in the plain printing case are lp's arguments expected on record: -d, the destination
    // and the file path, one per line; with Lp::Floods nothing is expected to be recorded.
    const bool lp_ran = c.lpstat == Lpstat::Default && c.lp == Lp::Prints;
    EXPECT_EQ(spooler.written("lp.args"),
              lp_ran ? std::optional<std::string>("-d\noffice\n" + listing.string() + "\n")
                     : std::nullopt);
    if (lp_ran) {
      EXPECT_EQ(spooler.written("lp.file"), "the listing\n");
    }
    if (const auto sleeper = spooler.written("sleeper")) {
      // Killed with the stand-in that started it, once the time was up.
      EXPECT_GE(took, kShortLimit);
      EXPECT_TRUE(ends_soon(std::stoi(*sleeper)));
    }
  }
}

// The suite's own signal settings and terminal are not the spooler's: a command starts
// with default dispositions, nothing blocked, input from /dev/null, and its output and
// errors in one pipe. Seen by the tools themselves, with no shell between.
TEST(RunCommand, StartsWithDefaultSignalsNoInputAndItsOutputOffTheScreen) {
  // The test first changes its own settings, ignoring SIGXFSZ and blocking SIGUSR1, so a command
  // that inherited them would show them in /proc.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);
  sigset_t blocked;
  sigset_t mask_before;
  ::sigemptyset(&blocked);
  ::sigaddset(&blocked, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &blocked, &mask_before);
  // Standard input is a file here, whatever the test was started with.
  TempDir dir;
  testing::write_file(dir.path() / "input", "not for the command\n");
  // O_CLOEXEC keeps this descriptor from reaching the command except through the dup2 onto
  // descriptor 0.
  const int input = ::open((dir.path() / "input").c_str(), O_RDONLY | O_CLOEXEC);
  const int saved_input = ::dup(STDIN_FILENO);
  ::dup2(input, STDIN_FILENO);

  const CommandResult signals =
      run_command({"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"}, kShortLimit);
  const CommandResult files = run_command(
      {"readlink", "/proc/self/fd/0", "/proc/self/fd/1", "/proc/self/fd/2"}, kShortLimit);

  ::dup2(saved_input, STDIN_FILENO);
  ::close(saved_input);
  ::close(input);
  ::sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  ::sigaction(SIGXFSZ, &before, nullptr);
  ASSERT_EQ(signals.ending, CommandResult::Ending::Exited);
  ASSERT_TRUE(signals.output.starts_with("SigBlk:\t")) << signals.output;
  // The blocked mask is the 16 hex digits after the tab at offset 8, and it must be zero, so
  // SIGUSR1 is not blocked.
  EXPECT_EQ(std::stoull(signals.output.substr(8, 16), nullptr, 16), 0u) << signals.output;
  const size_t ignored_at = signals.output.find("SigIgn:\t");
  ASSERT_NE(ignored_at, std::string::npos) << signals.output;
  // posix_spawn itself leaves glibc's two internal signals (32, 33) ignored.
  constexpr unsigned long long kGlibcInternal = 3ull << 31;
  EXPECT_EQ(std::stoull(signals.output.substr(ignored_at + 8, 16), nullptr, 16) & ~kGlibcInternal,
            0u)
      << signals.output;

  ASSERT_EQ(files.ending, CommandResult::Ending::Exited);
  const std::string& fds = files.output;
  // Standard input is /dev/null rather than the file set up above, and standard output is a pipe.
  ASSERT_TRUE(fds.starts_with("/dev/null\npipe:[")) << fds;
  // Offset 10 is just past "/dev/null\n", where the line for descriptor 1 begins.
  const size_t second = fds.find('\n', 10);
  ASSERT_NE(second, std::string::npos) << fds;
  // The line for descriptor 1 must equal the one for descriptor 2, as both name the same pipe.
  EXPECT_EQ(fds.substr(10, second - 10 + 1), fds.substr(second + 1)) << fds;
}

// A key that ends the wait (Ctrl+C) ends a command that does not answer at once, with
// everything it started, rather than after the time allowed.
TEST(RunCommand, AnInterruptEndsTheWaitAndTheCommandAtOnce) {
  struct Interrupted {};
  TempDir dir;
  int keys[2];
  ASSERT_EQ(::pipe(keys), 0);
  // The interrupt watches the read end of the pipe, and its callback throws so that the test can
  // see the wait end.
  const Interrupt interrupt{keys[0], [&] { throw Interrupted{}; }};
  const std::string sleeper = (dir.path() / "sleeper").string();
  const auto started = std::chrono::steady_clock::now();
  std::thread typist([&] {
    // Once the command has started what it waits on, a key comes.
    std::error_code error;
    // Polls until the shell has written the background sleep's pid, so the key arrives only once
    // the command is waiting.
    while (std::filesystem::file_size(sleeper, error) == 0 || error) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The byte 0x03 is what Ctrl+C produces.
    ASSERT_EQ(::write(keys[1], "\x03", 1), 1);
  });
  EXPECT_THROW(run_command({"sh", "-c", "sleep 600 & echo $! > " + sleeper + "; wait"},
                           std::chrono::seconds(30), &interrupt),
               Interrupted);
  typist.join();
  // Well under the 30 seconds allowed, so the interrupt, not the time limit, ended the command.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // The background sleep must end too, so the whole command was ended and not only the shell.
  EXPECT_TRUE(ends_soon(std::stoi(testing::file_text(sleeper))));
  ::close(keys[0]);
  ::close(keys[1]);
}

TEST(RunCommand, ReportsHowTheCommandEnded) {
  using Ending = CommandResult::Ending;
  const CommandResult missing = run_command({"korvanel-no-such-command"}, kShortLimit);
  // A command that cannot be found reports NotStarted rather than an exit status.
  EXPECT_EQ(missing.ending, Ending::NotStarted);
  const CommandResult failed =
      run_command({"sh", "-c", "echo out; echo err >&2; exit 4"}, kShortLimit);
  EXPECT_EQ(failed.ending, Ending::Exited);
  EXPECT_EQ(failed.status, 4);
  // Output and errors arrive together in one string, in the order they were written.
  EXPECT_EQ(failed.output, "out\nerr\n");
  const CommandResult killed = run_command({"sh", "-c", "kill -TERM $$"}, kShortLimit);
  EXPECT_EQ(killed.ending, Ending::Signalled);
  // For a command ended by a signal, status holds the signal number.
  EXPECT_EQ(killed.status, SIGTERM);
}

}  // namespace
}  // namespace korvanel
