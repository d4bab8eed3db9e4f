#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace korvanel::e2e {

// Keys as an xterm sends them (through libvterm, so keypad modes are honoured).
enum class Key {
  Enter,
  KeypadEnter,
  F10,
  End,
  Home,
  PgUp,
  PgDn,
  Ins,
  Del,
  Esc,
  Up,
  Down,
  Left,
  Right,
  Backspace,
  CtrlC,
  CtrlL,
  CtrlZ,
  Keypad1,
  Keypad2,
  KeypadMinus,
  KeypadPoint
};

enum class CursorShape { Block, Underline, Bar };

inline std::ostream& operator<<(std::ostream& out, CursorShape shape) {
  return out << (shape == CursorShape::Block       ? "block"
                 : shape == CursorShape::Underline ? "underline"
                                                   : "bar");
}

// One character cell as seen: reverse video already applied to the colours.
struct Cell {
  std::string text;  // the cell's character in UTF-8, a blank for an empty cell
  int foreground;    // palette index, -1 for the terminal's default colour
  int background;
  bool bold;
  bool reverse;  // drawn in reverse video (the colours above are already swapped)
};

// How to start a program in the terminal.
struct Launch {
  std::filesystem::path program;
  std::filesystem::path directory = std::filesystem::temp_directory_path();  // working directory
  std::vector<std::pair<std::string, std::string>> environment = {};         // added or replaced
  int rows = 25;
  int columns = 80;
  std::vector<std::string> arguments = {};
  std::string term = "xterm-256color";  // the program's TERM ("" for none)
  // Bytes the terminal took in before the program started, as an earlier program may
  // have left it (modes, a scrolling region).
  std::string earlier_output = {};
  // RLIMIT_FSIZE of the program, in bytes.
  std::optional<unsigned long> file_size_limit = {};
  // Started as a job-control shell starts a job: in a process group of its own that has
  // the terminal, under a parent in another group of the session, so a stop (SIGTSTP)
  // really stops it.
  bool job_control = false;
};

// A program running in a pseudo-terminal whose output is read by libvterm, as an xterm
// would show it.
//
// Nothing here sleeps for a fixed time: sending a key and reading the screen first wait
// (up to 10 s, else a std::runtime_error fails the test) until the program is waiting
// for input again, having read every byte sent and written everything it had to write.
// The program watched is the innermost process started (korvanel under `sh -c`, or
// under the job-control parent). Rows and columns are 1-based.
class Terminal {
 public:
  // Starts the program; returns at once (the first read or key waits for it).
  explicit Terminal(const Launch& launch);
  // Kills the program if it is still running, and reaps it.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Types text (UTF-8; each character is a key) once the program waits for input.
  void type(std::string_view text);
  // Presses one key once the program waits for input.
  void press(Key key);
  // Sends bytes as a keyboard would, once the program waits for input.
  void send(std::string_view bytes);
  // Sends bytes at once, without waiting for the program first: keys typed while it is
  // still busy with the ones before.
  void send_now(std::string_view bytes);
  // The bytes the keyboard would send for the key now (keypad modes honoured); nothing
  // is sent. Also after the program has ended.
  std::string key_bytes(Key key);
  // Another process writes the text (no line ends) to the terminal, over the screen.
  void scribble(std::string_view text);
  // Sends the signal to the program. Once the program waits again (if it does), reading
  // the screen sees what the signal did; for a signal that ends it, call wait_exit().
  // As with resize(), the settling counts on the suite's handlers writing a byte to wake
  // the key wait (SIGSTOP, which no handler sees, is counted as writing none).
  void signal(int signal_number);
  // Waits until the program has stopped (SIGTSTP), reading what it wrote before.
  void wait_stopped();
  // Changes the terminal's size, as a user dragging the window would; the program gets
  // SIGWINCH. Waits first, like a key. Only for programs of the suite: the settling
  // counts on the byte their signal handler writes to wake their key wait.
  void resize(int rows, int columns);
  // Reads the rest of the output until the program ends; returns its exit status
  // (128 + the signal when a signal ended it).
  int wait_exit();

  // The row's cells as text, exactly `columns` characters (empty cells as blanks).
  std::string row(int row);
  // The whole screen as text: rows without trailing blanks, joined by line ends, with
  // the empty rows at the bottom left out.
  std::string screen();
  // One cell's character and effective colours.
  Cell cell(int row, int column);

  int cursor_row();
  int cursor_column();
  bool cursor_visible();
  CursorShape cursor_shape();
  bool cursor_blinking();
  // Bells rung since the start.
  int bells();
  // Whether the program has switched the terminal to its alternate screen.
  bool alternate_screen();
  // Every byte the terminal has shown so far, the program's and `scribble`'s.
  const std::string& output() const { return output_; }
  // The terminal's modes (termios) now, and as they were before the program started.
  termios modes();
  const termios& modes_at_start() const { return modes_at_start_; }

 private:
  struct Callbacks;  // libvterm's callbacks into this object

  void settle();
  pid_t watched();
  bool waiting_for_input(pid_t& pid, unsigned long long& read);
  bool blocked_on_terminal(pid_t pid);
  std::optional<unsigned long long> bytes_read(pid_t pid);
  void generate(Key key);
  bool drain_output();
  void send_keys();
  void reap(int status);
  [[noreturn]] void fail(const std::string& what);

  std::string program_;  // its file name, for failure messages
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  int rows_;
  int columns_;
  pid_t pid_ = -1;
  int master_ = -1;
  int pidfd_ = -1;
  std::string slave_name_;
  termios modes_at_start_{};
  std::string output_;
  bool master_closed_ = false;
  bool exited_ = false;
  int exit_status_ = 0;

  // Synchronisation: the program's read count when it last waited, and what was sent since.
  bool settled_ = false;
  bool stopped_ = false;  // seen stopped, and not sent a signal since: nothing to wait for
  pid_t settled_pid_ = -1;
  unsigned long long rchar_at_settle_ = 0;
  unsigned long long sent_since_settle_ = 0;
  std::string keys_;  // bytes the keyboard produced, not yet written

  bool cursor_visible_ = true;
  bool cursor_blinking_ = true;
  int cursor_restores_to_skip_ = 0;
  CursorShape cursor_shape_ = CursorShape::Block;
  bool alternate_screen_ = false;
  int bells_ = 0;
};

}  // namespace korvanel::e2e
