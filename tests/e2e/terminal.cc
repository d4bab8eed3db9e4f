/*
 * Runs a program on a pseudo-terminal and feeds everything it writes through a libvterm emulator,
 * so tests can read the screen, cursor, bells and modes as a terminal would show them. Keys are
 * encoded by the same emulator into keys_ and written to the master side by send_keys, which
 * counts them into sent_since_settle_. Every input call and every query first calls settle, which
 * waits until the program's innermost process is blocked reading the terminal and its read count
 * covers all bytes sent since the last settle. Any failure throws a runtime_error through fail,
 * carrying a dump of the screen, and the destructor kills and reaps a child that has not been
 * reaped.
 */
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace korvanel::e2e {
namespace {

using Clock = std::chrono::steady_clock;
// The one time limit for settling, sending keys, stopping, ending and scribbling; the failure
// messages spell it out as 10 s, so they must change along with it.
constexpr auto kDeadline = std::chrono::seconds(10);
// How long to wait for output before looking at the program's state again.
constexpr int kCheckIntervalMs = 2;

// System call numbers a program waiting for its terminal sits in (x86_64).
constexpr long kRead = 0;
// For poll the third argument is the timeout; for ppoll it is the timespec pointer, and
// blocked_on_terminal tests each of them.
constexpr long kPoll = 7;
constexpr long kPpoll = 271;

// A file that cannot be opened, such as the /proc entry of a process that has gone, reads as an
// empty string, which each caller below treats as nothing found.
std::string read_text_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Encodes one code point as one to four UTF-8 bytes; for example U+00E9 gives 0xC0|3 = 0xC3, then
// 0x80|0x29 = 0xA9.
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes by the lead byte alone: "é" (C3 A9) takes one extra byte, 0xC3 & 0x1F = 3, then (3 << 6)
// | 0x29 = 0xE9; a sequence cut short at the end keeps what was read.
std::vector<uint32_t> code_points(std::string_view text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += 1 + extra;
  }
  return out;
}

// A colour libvterm does not hold as a palette index comes back as -1.
int colour_index(const VTermColor& colour) {
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

// Follows the shell's convention: a program killed by SIGKILL (9) reports 137; -1 only for a
// status neither exited nor signalled.
int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The environment of the child: ours, less what would change the terminal's size, its
// colours or the locale, with the terminal's own settings and the caller's additions.
std::vector<std::string> child_environment(const Launch& launch) {
  // The terminal's own settings come first, then TERM if given; a caller's entry with the same
  // name overwrites one of these in place, and any other is appended.
  std::vector<std::pair<std::string, std::string>> settings = {{"ESCDELAY", "25"},
                                                               {"LANG", "C.UTF-8"}};
  if (!launch.term.empty()) settings.emplace_back("TERM", launch.term);
  for (const auto& [key, value] : launch.environment) {
    bool replaced = false;
    for (auto& setting : settings) {
      if (setting.first == key) {
        setting.second = value;
        replaced = true;
      }
    }
    if (!replaced) settings.emplace_back(key, value);
  }
  std::vector<std::string> env;
  // Inherited entries are dropped if listed here or if a setting has the same name, so each
  // setting appears exactly once, after all inherited ones.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (name == "LINES" || name == "COLUMNS" || name == "TERM" || name == "ESCDELAY" ||
        name == "LANG" || name == "LANGUAGE" || name == "NO_COLOR" || name.starts_with("LC_")) {
      continue;
    }
    bool replaced = false;
    for (const auto& setting : settings) replaced = replaced || setting.first == name;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [key, value] : settings) env.push_back(key + "=" + value);
  return env;
}

// The modes a new pseudo-terminal starts with.
termios fresh_terminal_modes() {
  // A throwaway pseudo-terminal is opened only to read the modes its slave side starts with; they
  // are handed to forkpty and kept in modes_at_start_.
  int master = -1;
  int slave = -1;
  termios modes{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  tcgetattr(slave, &modes);
  close(master);
  close(slave);
  return modes;
}

// In the child: runs the program as a job-control shell runs a job, and ends as it ends.
[[noreturn]] void run_as_job(const char* program, char* const argv[], char* const envp[]) {
  // The intermediate process stays in the terminal's session while the grandchild becomes its own
  // process group and the terminal's foreground group; watched() walks down to that grandchild.
  const pid_t job = fork();
  if (job < 0) _exit(126);
  if (job == 0) {
    setpgid(0, 0);
    ::signal(SIGTTOU, SIG_IGN);  // taking the terminal from the background
    tcsetpgrp(STDIN_FILENO, getpid());
    ::signal(SIGTTOU, SIG_DFL);
    execve(program, argv, envp);
    _exit(127);
  }
  int status = 0;
  // Retried on EINTR so a signal arriving here does not end the wait before the job has ended.
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  // A job killed by a signal is passed on by raising the same signal with its default action, so
  // the Terminal sees the same status a direct run would give, such as 137 after SIGKILL.
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

}  // namespace

// Static trampolines for libvterm; the user pointer each receives is the Terminal registered in
// the constructor.
struct Terminal::Callbacks {
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* t = static_cast<Terminal*>(user);
    const bool cursor = prop == VTERM_PROP_CURSORVISIBLE || prop == VTERM_PROP_CURSORBLINK ||
                        prop == VTERM_PROP_CURSORSHAPE;
    // Each skipped restore uses up one of the three; any other property arriving first clears the
    // count, so only the restores right after leaving the alternate screen are swallowed.
    if (cursor && t->cursor_restores_to_skip_ > 0) {
      --t->cursor_restores_to_skip_;
      return 1;
    }
    t->cursor_restores_to_skip_ = 0;
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: t->cursor_visible_ = value->boolean; break;
      case VTERM_PROP_CURSORBLINK: t->cursor_blinking_ = value->boolean; break;
      case VTERM_PROP_ALTSCREEN:
        t->alternate_screen_ = value->boolean;
        // Leaving the alternate screen, libvterm restores the cursor's visibility, blink
        // and shape as they were on entry, in that order; xterm restores neither. Skipped,
        // so that a program that leaves the cursor hidden or reshaped is seen doing so.
        if (!value->boolean) t->cursor_restores_to_skip_ = 3;
        break;
      case VTERM_PROP_CURSORSHAPE:
        // Any shape other than underline or left bar, including ones libvterm may add, reads as
        // Block.
        t->cursor_shape_ = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE
                               ? CursorShape::Underline
                           : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::Bar
                                                                              : CursorShape::Block;
        break;
      default: break;
    }
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<Terminal*>(user)->bells_;
    return 1;
  }
  // libvterm emits here both key encodings and answers to the program's queries; they wait in
  // keys_ until send_keys writes them to the master.
  static void output(const char* bytes, size_t length, void* user) {
    static_cast<Terminal*>(user)->keys_.append(bytes, length);
  }
};

// The emulator is fully set up before earlier_output is fed to it, so that output is parsed with
// the alternate screen and bold colours enabled; it also starts output_, which scribble counts
// from.
Terminal::Terminal(const Launch& launch)
    : program_(launch.program.filename().string()), rows_(launch.rows), columns_(launch.columns) {
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Callbacks::output, this);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  // Static because libvterm keeps a pointer to the table for as long as the screen lives; one
  // table serves every Terminal, as the user pointer tells them apart.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &Callbacks::settermprop;
    c.bell = &Callbacks::bell;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // With this set, bold text in colours 0 to 7 is drawn in the bright colours 8 to 15, and cell()
  // reports that index.
  vterm_state_set_bold_highbright(state_, 1);
  output_ = launch.earlier_output;
  vterm_input_write(vt_, output_.data(), output_.size());

  // Everything the child needs is made before the fork.
  const std::vector<std::string> env = child_environment(launch);
  // After fork the child calls only chdir, setrlimit, execve and _exit, so all strings and arrays
  // are built here; execve does not write through these pointers, which makes the const_cast
  // harmless.
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string program = launch.program.string();
  const std::string directory = launch.directory.string();
  std::vector<std::string> args{program};
  args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  // argv[0] is the program's full path, not just its file name.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // No core files from the signals tests send.
  const rlimit no_core{0, 0};
  const rlimit file_size{launch.file_size_limit.value_or(RLIM_INFINITY),
                         launch.file_size_limit.value_or(RLIM_INFINITY)};

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  modes_at_start_ = fresh_terminal_modes();
  // forkpty gives the child a new session with the slave side as its controlling terminal and its
  // standard input, output and error.
  pid_ = forkpty(&master_, nullptr, &modes_at_start_, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    // Setup failures end the child with 126 and a failed execve with 127, the shell's codes, which
    // wait_exit then reports.
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (setrlimit(RLIMIT_CORE, &no_core) != 0 || setrlimit(RLIMIT_FSIZE, &file_size) != 0) {
      _exit(126);
    }
    if (launch.job_control) run_as_job(program.c_str(), argv.data(), envp.data());
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // Non-blocking so drain_output's read loop stops at EAGAIN instead of hanging, and close-on-exec
  // so programs started later do not inherit this master.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  char name[64] = {};
  // If ptsname_r fails the name stays empty, and blocked_on_terminal then never matches a read.
  if (ptsname_r(master_, name, sizeof name) == 0) slave_name_ = name;
  // The pidfd becomes readable when pid_ ends; settle and wait_exit poll it alongside the master.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) fail(std::string("pidfd_open: ") + std::strerror(errno));
}

Terminal::~Terminal() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (pidfd_ >= 0) close(pidfd_);
  if (master_ >= 0) close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

// Never returns: it throws. Each row is framed by bars; an empty cell shows as a blank, and a cell
// holding -1, the column libvterm gives to a wide character's right half, is left out so the row
// keeps its width.
void Terminal::fail(const std::string& what) {
  std::string message = program_ + ": " + what + "\nThe screen:\n";
  for (int r = 1; r <= rows_; ++r) {
    message += "|";
    for (int c = 0; c < columns_; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, {r - 1, c}, &cell);
      if (cell.chars[0] == 0) {
        message += ' ';
      } else if (cell.chars[0] != static_cast<uint32_t>(-1)) {
        append_utf8(message, cell.chars[0]);
      }
    }
    message += "|\n";
  }
  throw std::runtime_error(message);
}

// Reads until EAGAIN, giving every byte both to the emulator and to output_; a read of 0 or any
// error other than EINTR and EAGAIN marks the master closed. Returns whether anything came.
bool Terminal::drain_output() {
  bool any = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      vterm_input_write(vt_, buffer, static_cast<size_t>(n));
      output_.append(buffer, static_cast<size_t>(n));
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    master_closed_ = true;  // EIO: every descriptor of the terminal's other side is closed
    break;
  }
  // Answers to the program's queries (cursor position and the like) go back as a
  // terminal would send them.
  if (!keys_.empty() && !master_closed_) send_keys();
  return any;
}

// Writes all of keys_, waiting up to 10 s for room in the terminal; the bytes are then added to
// sent_since_settle_, so typing "A\r" makes the next settle expect 2 more bytes read, and query
// answers count in the same way.
void Terminal::send_keys() {
  const auto deadline = Clock::now() + kDeadline;
  size_t done = 0;
  while (done < keys_.size()) {
    const ssize_t n = write(master_, keys_.data() + done, keys_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) fail(std::string("cannot send keys: ") + std::strerror(errno));
    if (Clock::now() > deadline) fail("the program did not take the keys sent within 10 s");
    pollfd fd{master_, POLLOUT, 0};
    poll(&fd, 1, kCheckIntervalMs);
  }
  sent_since_settle_ += keys_.size();
  keys_.clear();
}

// The innermost process of the program's tree: the one that reads the terminal.
pid_t Terminal::watched() {
  pid_t pid = pid_;
  for (;;) {
    const std::string p = std::to_string(pid);
    std::istringstream children(read_text_file("/proc/" + p + "/task/" + p + "/children"));
    pid_t child = -1;
    if (!(children >> child)) return pid;
    pid = child;
  }
}

// Reads rchar, which counts bytes taken by every read-like call, not only from the terminal;
// nullopt when the file cannot be read or has no such line.
std::optional<unsigned long long> Terminal::bytes_read(pid_t pid) {
  std::istringstream io(read_text_file("/proc/" + std::to_string(pid) + "/io"));
  std::string key;
  unsigned long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

// A poll with a timeout is the curses Esc delay: that key is not dealt with yet.
bool Terminal::blocked_on_terminal(pid_t pid) {
  std::istringstream call(read_text_file("/proc/" + std::to_string(pid) + "/syscall"));
  long number = -1;
  std::string arg0, arg1, arg2;
  if (!(call >> number >> arg0 >> arg1 >> arg2)) return false;  // "running"
  const auto arg = [](const std::string& text) { return std::strtoull(text.c_str(), nullptr, 16); };
  if (number == kRead) {
    char target[256] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(arg(arg0));
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 && slave_name_ == std::string(target, static_cast<size_t>(n));
  }
  if (number == kPoll) return static_cast<int32_t>(arg(arg2) & 0xFFFFFFFFu) < 0;
  if (number == kPpoll) return arg(arg2) == 0;
  return false;
}

// The expected count is the count at the last settle plus what was sent since: 500 at settle and
// "A\r" typed gives 502, and until rchar reaches 502 the program counts as busy.
bool Terminal::waiting_for_input(pid_t& pid, unsigned long long& read) {
  pid = watched();
  // The read count first: once it shows the keys taken, the call the program is then
  // seen blocked in came after them. (In the other order a program woken by the keys
  // between the two looks passes for idle.) A process not seen waiting before has
  // nothing to catch up with.
  const auto count = bytes_read(pid);
  const unsigned long long due = pid == settled_pid_ ? rchar_at_settle_ + sent_since_settle_ : 0;
  if (!count || *count < due) return false;
  if (!blocked_on_terminal(pid)) return false;
  read = *count;
  return true;
}

void Terminal::reap(int status) {
  exited_ = true;
  exit_status_ = decode_status(status);
}

// Settled means seen waiting twice, with a drain in between, as the same process with the same
// read count. Otherwise it polls the pidfd and the master for 2 ms and looks again, until the 10 s
// run out.
void Terminal::settle() {
  if (settled_ || exited_ || stopped_) return;
  const auto deadline = Clock::now() + kDeadline;
  for (;;) {
    drain_output();
    unsigned long long before = 0;
    unsigned long long after = 0;
    pid_t first = -1;
    pid_t second = -1;
    if (waiting_for_input(first, before)) {
      // It wrote everything before it blocked; take what is still on its way, and make
      // sure it is still blocked with nothing more read.
      drain_output();
      if (waiting_for_input(second, after) && second == first && after == before) {
        settled_pid_ = second;
        rchar_at_settle_ = after;
        sent_since_settle_ = 0;
        settled_ = true;
        return;
      }
    }
    pollfd fds[2] = {{pidfd_, POLLIN, 0}, {master_, POLLIN, 0}};
    // Once the master is closed only the pidfd is polled, since a hung-up master would report at
    // once on every poll.
    poll(fds, master_closed_ ? 1 : 2, kCheckIntervalMs);
    if (fds[0].revents & POLLIN) {
      // Output left before the end is read first, so the screen in the failure message is
      // complete.
      while (!master_closed_ && drain_output()) {
      }
      int status = 0;
      waitpid(pid_, &status, 0);
      reap(status);
      fail("the program ended (status " + std::to_string(exit_status_) +
           ") instead of waiting for input");
    }
    if (Clock::now() > deadline) fail("the program did not wait for input within 10 s");
  }
}

// Raw bytes, not encoded through the emulator, sent once the program has settled.
void Terminal::send(std::string_view bytes) {
  settle();
  if (exited_) fail("cannot send keys: the program has ended");
  keys_.append(bytes);
  send_keys();
  settled_ = false;
}

// Unlike send, does not wait for the program to settle, so the bytes go out whatever the program
// is doing at the time.
void Terminal::send_now(std::string_view bytes) {
  if (exited_) fail("cannot send keys: the program has ended");
  keys_.append(bytes);
  send_keys();
  settled_ = false;
}

// Returns the bytes a key would send, without sending them, keeping keys_ as it was; the encoding
// comes from the emulator, so it follows any key modes the program has set, such as application
// cursor keys.
std::string Terminal::key_bytes(Key key) {
  const std::string pending = std::move(keys_);
  keys_.clear();
  generate(key);
  std::string bytes = std::move(keys_);
  keys_ = pending;
  return bytes;
}

// Writes directly to the slave side, as another process sharing the terminal would; the text comes
// back through the master, and the loop waits until output_ has grown by at least its length.
void Terminal::scribble(std::string_view text) {
  settle();
  const int fd = open(slave_name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail(std::string("cannot open the terminal: ") + std::strerror(errno));
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!written) fail("cannot write to the terminal");
  // It reaches the screen through the terminal's other side, in its own time.
  const size_t expected = output_.size() + text.size();
  const auto deadline = Clock::now() + kDeadline;
  while (output_.size() < expected) {
    if (Clock::now() > deadline) fail("what was written to the terminal did not arrive");
    pollfd fd_in{master_, POLLIN, 0};
    poll(&fd_in, 1, kCheckIntervalMs);
    drain_output();
  }
}

// The signal goes to the innermost process, not to pid_. After SIGSTOP or SIGKILL no handler runs,
// so no byte is expected to be read.
void Terminal::signal(int signal_number) {
  if (exited_) fail("cannot send a signal: the program has ended");
  if (kill(watched(), signal_number) != 0) fail(std::string("kill: ") + std::strerror(errno));
  // The program reads the byte its handler wrote to wake its key wait.
  if (signal_number != SIGSTOP && signal_number != SIGKILL) sent_since_settle_ += 1;
  settled_ = false;
  stopped_ = false;
}

// Looks at the state field of /proc stat until it is T; in "123 (a b) T ..." the last ')' is at 8
// and the state at 10. Once stopped_ is set, settle returns at once, so the screen can be read
// while the program is stopped.
void Terminal::wait_stopped() {
  const pid_t pid = watched();
  const auto deadline = Clock::now() + kDeadline;
  for (;;) {
    drain_output();
    // The state follows the name in parentheses, which may hold blanks.
    const std::string stat = read_text_file("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T') {
      // What it wrote before it stopped may still be on its way through the terminal:
      // read until the terminal has been quiet twice running.
      for (int quiet = 0; quiet < 2;) {
        pollfd fd{master_, POLLIN, 0};
        quiet = poll(&fd, 1, kCheckIntervalMs) > 0 && drain_output() ? 0 : quiet + 1;
      }
      stopped_ = true;
      return;
    }
    if (Clock::now() > deadline) fail("the program did not stop within 10 s");
    pollfd fd{master_, POLLIN, 0};
    poll(&fd, 1, kCheckIntervalMs);
  }
}

// Read on the master side, so the modes are those the program has left the terminal in.
termios Terminal::modes() {
  termios modes{};
  if (tcgetattr(master_, &modes) != 0) fail(std::string("tcgetattr: ") + std::strerror(errno));
  return modes;
}

// Each code point is encoded by libvterm as typed with no modifier, and the whole text goes out in
// one send_keys.
void Terminal::type(std::string_view text) {
  settle();
  if (exited_) fail("cannot type: the program has ended");
  for (uint32_t c : code_points(text)) vterm_keyboard_unichar(vt_, c, VTERM_MOD_NONE);
  send_keys();
  settled_ = false;
}

void Terminal::press(Key key) {
  settle();
  if (exited_) fail("cannot press a key: the program has ended");
  generate(key);
  send_keys();
  settled_ = false;
}

// Appends a key's encoding to keys_ through the output callback; control keys are the letter with
// the Ctrl modifier.
void Terminal::generate(Key key) {
  switch (key) {
    case Key::Enter: vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE); break;
    case Key::KeypadEnter: vterm_keyboard_key(vt_, VTERM_KEY_KP_ENTER, VTERM_MOD_NONE); break;
    case Key::Home: vterm_keyboard_key(vt_, VTERM_KEY_HOME, VTERM_MOD_NONE); break;
    case Key::PgUp: vterm_keyboard_key(vt_, VTERM_KEY_PAGEUP, VTERM_MOD_NONE); break;
    case Key::CtrlL: vterm_keyboard_unichar(vt_, 'l', VTERM_MOD_CTRL); break;
    case Key::F10:
      vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)), VTERM_MOD_NONE);
      break;
    case Key::End: vterm_keyboard_key(vt_, VTERM_KEY_END, VTERM_MOD_NONE); break;
    case Key::PgDn: vterm_keyboard_key(vt_, VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE); break;
    case Key::Ins: vterm_keyboard_key(vt_, VTERM_KEY_INS, VTERM_MOD_NONE); break;
    case Key::Del: vterm_keyboard_key(vt_, VTERM_KEY_DEL, VTERM_MOD_NONE); break;
    case Key::Esc: vterm_keyboard_key(vt_, VTERM_KEY_ESCAPE, VTERM_MOD_NONE); break;
    case Key::Up: vterm_keyboard_key(vt_, VTERM_KEY_UP, VTERM_MOD_NONE); break;
    case Key::Down: vterm_keyboard_key(vt_, VTERM_KEY_DOWN, VTERM_MOD_NONE); break;
    case Key::Left: vterm_keyboard_key(vt_, VTERM_KEY_LEFT, VTERM_MOD_NONE); break;
    case Key::Right: vterm_keyboard_key(vt_, VTERM_KEY_RIGHT, VTERM_MOD_NONE); break;
    case Key::Backspace: vterm_keyboard_key(vt_, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE); break;
    case Key::CtrlC: vterm_keyboard_unichar(vt_, 'c', VTERM_MOD_CTRL); break;
    case Key::CtrlZ: vterm_keyboard_unichar(vt_, 'z', VTERM_MOD_CTRL); break;
    case Key::Keypad1: vterm_keyboard_key(vt_, VTERM_KEY_KP_1, VTERM_MOD_NONE); break;
    case Key::Keypad2: vterm_keyboard_key(vt_, VTERM_KEY_KP_2, VTERM_MOD_NONE); break;
    case Key::KeypadMinus: vterm_keyboard_key(vt_, VTERM_KEY_KP_MINUS, VTERM_MOD_NONE); break;
    case Key::KeypadPoint: vterm_keyboard_key(vt_, VTERM_KEY_KP_PERIOD, VTERM_MOD_NONE); break;
  }
}

// The emulator takes the new size before the kernel does, so output drawn for it is parsed at that
// size; TIOCSWINSZ makes the kernel send SIGWINCH to the terminal's foreground process group.
void Terminal::resize(int rows, int columns) {
  settle();
  if (exited_) fail("cannot resize: the program has ended");
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows_, columns_);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) fail("cannot resize the terminal");
  // The program reads the byte its SIGWINCH handler wrote to wake it.
  sent_since_settle_ += 1;
  settled_ = false;
}

// Reads until the master closes so that all output is kept, polling 100 ms at a time, then waits
// on the pidfd only for what is left of the same 10 s; a deadline already passed gives a poll that
// does not block.
int Terminal::wait_exit() {
  if (exited_) return exit_status_;
  const auto deadline = Clock::now() + kDeadline;
  while (!master_closed_) {
    drain_output();
    if (master_closed_) break;
    if (Clock::now() > deadline) fail("the program did not end within 10 s");
    pollfd fd{master_, POLLIN, 0};
    poll(&fd, 1, 100);
  }
  pollfd fd{pidfd_, POLLIN, 0};
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0))) != 1) {
    fail("the program closed its terminal but did not end within 10 s");
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  reap(status);
  return exit_status_;
}

// Columns are 1-based; a wide character's right half comes back from cell() as a blank, so each
// row keeps one entry per column.
std::string Terminal::row(int row) {
  settle();
  std::string text;
  for (int c = 1; c <= columns_; ++c) text += cell(row, c).text;
  return text;
}

// Trailing blanks are trimmed, an all-blank row becomes empty (npos + 1 erases from 0), and line
// ends are written only before a later row with text: rows "A", "", "B", "" give "A\n\nB".
std::string Terminal::screen() {
  settle();
  std::string text;
  std::string pending;  // line ends of empty rows, written only if a later row has text
  for (int r = 1; r <= rows_; ++r) {
    std::string line = row(r);
    line.erase(line.find_last_not_of(' ') + 1);
    if (r > 1) pending += '\n';
    if (!line.empty()) {
      text += pending + line;
      pending.clear();
    }
  }
  return text;
}

// Row and column are 1-based; combining characters join the cell's text, and reverse video swaps
// the colours so the result shows what is seen.
Cell Terminal::cell(int row, int column) {
  settle();
  if (row < 1 || row > rows_ || column < 1 || column > columns_) {
    fail("no cell at row " + std::to_string(row) + ", column " + std::to_string(column));
  }
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, {row - 1, column - 1}, &cell);
  Cell out{" ", colour_index(cell.fg), colour_index(cell.bg), cell.attrs.bold != 0,
           cell.attrs.reverse != 0};
  if (cell.chars[0] != 0 && cell.chars[0] != static_cast<uint32_t>(-1)) {
    out.text.clear();
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      append_utf8(out.text, cell.chars[i]);
    }
  }
  if (cell.attrs.reverse) std::swap(out.foreground, out.background);
  return out;
}

// libvterm counts from 0; the result counts from 1.
int Terminal::cursor_row() {
  settle();
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row + 1;
}

int Terminal::cursor_column() {
  settle();
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col + 1;
}

// Reflects the settermprop callbacks, with the restores skipped after leaving the alternate
// screen.
bool Terminal::cursor_visible() {
  settle();
  return cursor_visible_;
}

CursorShape Terminal::cursor_shape() {
  settle();
  return cursor_shape_;
}

bool Terminal::cursor_blinking() {
  settle();
  return cursor_blinking_;
}

// Counts every bell since the terminal was made; it is never reset.
int Terminal::bells() {
  settle();
  return bells_;
}

bool Terminal::alternate_screen() {
  settle();
  return alternate_screen_;
}

}  // namespace korvanel::e2e
