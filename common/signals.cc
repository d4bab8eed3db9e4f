#include "signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace korvanel::signals {
namespace {

volatile sig_atomic_t termination = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t continued = 0;
int pipe_fds[2] = {-1, -1};

// The dispositions found before install() changed them.
struct sigaction found[NSIG];
bool changed[NSIG] = {};

// What a fatal fault writes to the terminal; set up before any fault can use it.
volatile sig_atomic_t fault_restore_armed = 0;
char fault_bytes[1024];
size_t fault_byte_count = 0;
int fault_fd = -1;
termios fault_modes{};

// Signals whose default action ends the process and that may come from outside at any
// moment. (SIGPOLL is SIGIO on Linux.)
constexpr int kEnding[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                           SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
// Signals that report a fault of the program itself.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

void wake() {
  if (pipe_fds[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] auto n = write(pipe_fds[1], &byte, 1);
  }
}

void on_signal(int signal_number) {
  const int saved = errno;
  if (signal_number == SIGWINCH) {
    resized = 1;
  } else if (signal_number == SIGTSTP) {
    stop_requested = 1;
  } else if (signal_number == SIGCONT) {
    continued = 1;
  } else if (termination == 0) {
    termination = signal_number;
  }
  wake();
  errno = saved;
}

// Only async-signal-safe calls: the program may be in any state.
void on_fault(int signal_number) {
  if (fault_restore_armed) {
    fault_restore_armed = 0;
    size_t done = 0;
    while (done < fault_byte_count) {
      const ssize_t n = write(fault_fd, fault_bytes + done, fault_byte_count - done);
      if (n <= 0 && errno != EINTR) break;
      if (n > 0) done += static_cast<size_t>(n);
    }
    tcsetattr(fault_fd, TCSANOW, &fault_modes);
  }
  // SA_RESETHAND made the default action current again: the fault takes its course.
  raise(signal_number);
}

void set(int signal_number, const struct sigaction& action) {
  struct sigaction old {};
  sigaction(signal_number, &action, &old);
  if (!changed[signal_number]) {
    found[signal_number] = old;
    changed[signal_number] = true;
  }
}

}  // namespace

void install() {
  if (pipe_fds[0] < 0 && pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipe_fds[0] = pipe_fds[1] = -1;
  }
  struct sigaction flag {};
  flag.sa_handler = on_signal;
  sigemptyset(&flag.sa_mask);
  flag.sa_flags = SA_RESTART;  // file work goes on undisturbed; key waits poll the pipe
  for (int s : kEnding) set(s, flag);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) set(s, flag);
  for (int s : {SIGWINCH, SIGTSTP, SIGCONT}) set(s, flag);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  set(SIGXFSZ, ignore);

  struct sigaction fault {};
  fault.sa_handler = on_fault;
  sigemptyset(&fault.sa_mask);
  fault.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int s : kFaults) {
    struct sigaction current {};
    sigaction(s, nullptr, &current);
    if (current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO)) set(s, fault);
  }
}

void uninstall() {
  for (int s = 1; s < NSIG; ++s) {
    if (!changed[s]) continue;
    sigaction(s, &found[s], nullptr);
    changed[s] = false;
  }
}

int wake_fd() { return pipe_fds[0]; }
int pending_termination() { return termination; }

bool take_resize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool take_stop() {
  if (!stop_requested) return false;
  stop_requested = 0;
  return true;
}

bool take_continue() {
  if (!continued) return false;
  continued = 0;
  return true;
}

void drain() {
  char buffer[64];
  while (pipe_fds[0] >= 0 && read(pipe_fds[0], buffer, sizeof buffer) > 0) {
  }
}

bool stop() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &standard, &ours);
  continued = 0;
  raise(SIGTSTP);  // the process stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
  return take_continue();
}

namespace {

// The parent of a process, from /proc (-1 where it cannot be read).
pid_t parent_of(pid_t pid) {
  if (pid == getpid()) return getppid();
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[512];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  // "PID (NAME) STATE PPID ...": the name may hold anything but ends at the last ')'.
  const char* close_paren = std::strrchr(text, ')');
  int parent = -1;
  if (close_paren == nullptr || std::sscanf(close_paren + 1, " %*c %d", &parent) != 1) return -1;
  return parent;
}

}  // namespace

bool stop_possible() {
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  // Up through the ancestors in the process's own group, to the first outside it.
  pid_t pid = getpid();
  for (int depth = 0; depth < 64; ++depth) {
    const pid_t parent = parent_of(pid);
    if (parent < 0) return true;
    if (parent == 0) return false;
    const pid_t parent_group = getpgid(parent);
    if (parent_group != group) return parent_group >= 0 && getsid(parent) == session;
    pid = parent;
  }
  return false;
}

void restore_on_fault(int fd, std::string_view bytes, const termios& modes) {
  fault_restore_armed = 0;
  fault_byte_count = std::min(bytes.size(), sizeof fault_bytes);
  std::memcpy(fault_bytes, bytes.data(), fault_byte_count);
  fault_fd = fd;
  fault_modes = modes;
  fault_restore_armed = 1;
}

void no_restore_on_fault() { fault_restore_armed = 0; }

}  // namespace korvanel::signals
