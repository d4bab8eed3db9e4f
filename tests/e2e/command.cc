/*
 * Runs a program with arguments in a session of its own. Its stdin comes from a file, its stdout
 * goes to a given file or else to a pipe, and its stderr always goes to a pipe. Both pipes are
 * read until they close, with 10 seconds allowed in all. flowing() turns text into one line of
 * single blanks, so it can be compared whatever its line breaks.
 */
#include "command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace korvanel::e2e {
namespace {

// Throws with errno's text, so a failed setup call stops the test and shows its cause.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

CommandResult run_command(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& input, const std::filesystem::path& output) {
  std::vector<std::string> args{program.string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay alive until execv. argv[0] is the
  // program path.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  // O_CLOEXEC closes these descriptors in the child at exec. Only the dup2 copies on 0, 1 and 2
  // reach the program, because dup2 does not carry the close-on-exec flag over.
  check(pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0, "pipe");
  const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  check(in >= 0, "open input");
  // An empty path sends stdout to the pipe. Otherwise the file must already exist, since open is
  // called without O_CREAT.
  const int out_file = output.empty() ? -1 : open(output.c_str(), O_WRONLY | O_CLOEXEC);
  check(output.empty() || out_file >= 0, "open output");
  const pid_t pid = fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    // setsid: no controlling terminal, so nothing can reach one behind our backs.
    setsid();
    if (dup2(in, 0) < 0 || dup2(out_file >= 0 ? out_file : out[1], 1) < 0 || dup2(err[1], 2) < 0) {
      // Status 126 means redirection failed; 127, set below, means execv returned.
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent closes its write ends. Otherwise the pipes would never reach end of file and the
  // loop below would wait until the deadline.
  close(in);
  if (out_file >= 0) close(out_file);
  close(out[1]);
  close(err[1]);

  CommandResult result{-1, {}, {}};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The deadline is fixed once for the whole run. When it passes, the child is killed and reaped
    // before the error is thrown.
    if (left.count() <= 0 || poll(fds, 2, static_cast<int>(left.count())) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      throw std::runtime_error(program.string() + " did not end within 10 s");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Gives the exit code, or 128 plus the signal number when the child was killed.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Example: " a\n\nb " gives "a b ". The leading blank is dropped, the run of newlines becomes one
// blank, and the trailing blank is kept.
std::string flowing(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

}  // namespace korvanel::e2e
