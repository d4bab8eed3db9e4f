#include "signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace korvanel::signals {
namespace {

volatile sig_atomic_t termination = 0;
volatile sig_atomic_t resized = 0;
int pipe_fds[2] = {-1, -1};

void on_signal(int signal_number) {
  const int saved = errno;
  if (signal_number == SIGWINCH) {
    resized = 1;
  } else if (termination == 0) {
    termination = signal_number;
  }
  if (pipe_fds[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] auto n = write(pipe_fds[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

void install() {
  if (pipe_fds[0] < 0 && pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipe_fds[0] = pipe_fds[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // file work goes on undisturbed; key waits poll the pipe
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaction(s, &action, nullptr);
}

int wake_fd() { return pipe_fds[0]; }
int pending_termination() { return termination; }

bool take_resize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

void drain() {
  char buffer[64];
  while (pipe_fds[0] >= 0 && read(pipe_fds[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace korvanel::signals
