#include "spooler.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "control_flow.h"
#include "signals.h"

extern char** environ;

namespace korvanel {
namespace {

constexpr std::string_view kDefaultIs = "system default destination: ";
constexpr std::string_view kNoAnswer = "THE PRINT SPOOLER DID NOT ANSWER";
constexpr std::string_view kFailedStatus = "THE PRINT SPOOLER FAILED (STATUS ";
constexpr std::string_view kFailedSignal = "THE PRINT SPOOLER FAILED (SIGNAL ";

// Enough for any message a spooler gives; the rest is read and dropped.
constexpr size_t kOutputKept = 4096;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Ours, with LC_ALL=C: the answers of lpstat are read, and lp's messages are shown on
// an English screen.
std::vector<std::string> command_environment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("LC_ALL=")) environment.emplace_back(*entry);
  }
  environment.emplace_back("LC_ALL=C");
  return environment;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Reads what is there without waiting; false once the pipe has no writer left.
bool read_available(int fd, std::string& output) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      const size_t room = kOutputKept - std::min(kOutputKept, output.size());
      output.append(buffer, std::min(room, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0;  // EAGAIN: the writer is still there
  }
}

// Its first line with any text, made printable, or nothing.
std::string first_line(std::string_view output) {
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string line;
    for (const char c : output.substr(start, end - start)) {
      const auto u = static_cast<unsigned char>(c);
      line += c == '\t' || c == '\r' ? ' ' : u < 0x20 || u >= 0x7f ? '?' : c;
    }
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos)
      return line.substr(first, line.find_last_not_of(' ') - first + 1);
    start = end + 1;
  }
  return {};
}

std::string default_destination(std::string_view output) {
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    if (line.starts_with(kDefaultIs)) {
      line.remove_prefix(kDefaultIs.size());
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
      // A name lp would take for an option, or one with blanks or control characters
      // in it (it goes on the screen), is no destination.
      if (line.empty() || line.front() == '-') return {};
      for (const char c : line) {
        if (c <= ' ' || c > '~') return {};
      }
      return std::string(line);
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

namespace {

// A command started for the spooler, its output read through a pipe. Whatever way the
// wait for it ends, a command still running when this goes is killed with everything it
// started (its process group) and reaped.
class Spawned {
 public:
  // Starts `argv`; started() says whether it did.
  explicit Spawned(const std::vector<std::string>& argv);
  ~Spawned() {
    if (pid_ > 0) kill_and_reap();
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits until the command has ended or the deadline has passed, reading its output
  // meanwhile; true when it ended. A termination signal, or what `interrupt` throws,
  // ends the wait (and with this object, the command).
  bool wait(std::chrono::steady_clock::time_point deadline, const Interrupt* interrupt,
            std::string& output);
  // How it ended, once wait() has said it did; a command that goes on after closing its
  // output is waited for until the deadline, then killed.
  CommandResult reap(std::chrono::steady_clock::time_point deadline, std::string output);
  void kill_and_reap() {
    // Not reaped yet, so its group is still its own: the kill reaches no one else.
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  Descriptor output_;
  Descriptor process_;  // a pidfd, where the kernel has them
};

Spawned::Spawned(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (argv.empty() || ::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  Descriptor output(pipe_fds[0]);
  Descriptor output_end(pipe_fds[1]);
  // Only our end: the command writes as to any pipe, waiting when it is full.
  if (::fcntl(output.get(), F_SETFL, O_NONBLOCK) != 0) return;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, output_end.get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, output_end.get(), STDERR_FILENO);
  // The suite ignores some signals and holds others back; none of that is the command's.
  sigset_t all;
  sigset_t none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  // A group of its own, so that a hung command is killed with whatever it started.
  ::posix_spawnattr_setpgroup(&attributes, 0);
  ::posix_spawnattr_setflags(
      &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = command_environment();
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, arguments[0].c_str(), &actions, &attributes,
                                    pointers(arguments).data(), pointers(environment).data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (failed != 0) return;
  pid_ = pid;
  output_.reset(output.release());
  // Without a pidfd (an old kernel), the end of its output stands for its end.
  process_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

bool Spawned::wait(std::chrono::steady_clock::time_point deadline, const Interrupt* interrupt,
                   std::string& output) {
  pollfd watched[4] = {{process_.get(), POLLIN, 0},
                       {output_.get(), POLLIN, 0},
                       {signals::wake_fd(), POLLIN, 0},
                       {interrupt ? interrupt->fd : -1, POLLIN, 0}};
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int ready = ::poll(watched, 4, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (watched[1].revents != 0 && !read_available(output_.get(), output)) {
      watched[1].fd = -1;
      if (process_.get() < 0) return true;
    }
    if (watched[0].revents != 0) {
      if (watched[1].fd >= 0) read_available(output_.get(), output);
      return true;
    }
    if (watched[2].revents != 0) {
      if (const int s = signals::pending_termination()) throw Terminated{s};
      // Another signal (a resize): its flag stays for the console's next key wait, and
      // the pipe is watched on for a termination.
      signals::drain();
    }
    if (watched[3].revents != 0) interrupt->look();
  }
}

CommandResult Spawned::reap(std::chrono::steady_clock::time_point deadline, std::string output) {
  CommandResult result;
  result.output = std::move(output);
  int status = 0;
  if (process_.get() < 0) {
    // No pidfd: it closed its output, but may go on; it is waited for as long as the
    // limit allows, a moment at a time, and then killed.
    for (;;) {
      const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
      if (reaped == pid_ || (reaped < 0 && errno != EINTR)) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        kill_and_reap();
        result.ending = CommandResult::Ending::TimedOut;
        return result;
      }
      ::poll(nullptr, 0, 20);
    }
  } else {
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  if (WIFSIGNALED(status)) {
    result.ending = CommandResult::Ending::Signalled;
    result.status = WTERMSIG(status);
  } else {
    result.ending = CommandResult::Ending::Exited;
    result.status = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                          const Interrupt* interrupt) {
  Spawned command(argv);
  if (!command.started()) return {};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string output;
  if (!command.wait(deadline, interrupt, output)) {
    command.kill_and_reap();
    CommandResult result;
    result.ending = CommandResult::Ending::TimedOut;
    return result;
  }
  return command.reap(deadline, std::move(output));
}

PrintOutcome PrintSpooler::print(const std::filesystem::path& file,
                                 const Interrupt* interrupt) const {
  using Ending = CommandResult::Ending;
  PrintOutcome outcome;
  const CommandResult query = run_command({"lpstat", "-d"}, limit_, interrupt);
  if (query.ending == Ending::TimedOut) {
    outcome.kind = PrintOutcome::Kind::Failed;
    outcome.reason = kNoAnswer;
    return outcome;
  }
  if (query.ending != Ending::Exited || query.status != 0) return outcome;
  const std::string destination = default_destination(query.output);
  if (destination.empty()) return outcome;

  const CommandResult job =
      run_command({"lp", "-d", destination, file.string()}, limit_, interrupt);
  switch (job.ending) {
    case Ending::NotStarted: return outcome;
    case Ending::Exited:
      if (job.status == 0) {
        outcome.kind = PrintOutcome::Kind::Printed;
        outcome.destination = destination;
        return outcome;
      }
      outcome.reason = first_line(job.output);
      if (outcome.reason.empty()) {
        outcome.reason = std::string(kFailedStatus) + std::to_string(job.status) + ")";
      }
      break;
    case Ending::Signalled:
      outcome.reason = std::string(kFailedSignal) + std::to_string(job.status) + ")";
      break;
    case Ending::TimedOut: outcome.reason = kNoAnswer; break;
  }
  outcome.kind = PrintOutcome::Kind::Failed;
  return outcome;
}

}  // namespace korvanel
