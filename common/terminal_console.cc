#include "terminal_console.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <stdexcept>

#include "control_flow.h"
#include "screen_text.h"
#include "signals.h"
#include "utf8.h"

namespace korvanel {
namespace {

constexpr short kNormalPair = 1;
constexpr short kReversePair = 2;
constexpr short kBrightPair = 3;
constexpr int kCtrlL = 12;

// The user's own cursor shape, whatever the terminal's description says its reset is
// (xterm's "Se" is a steady block).
constexpr const char* kUserCursorShape = "\033[0 q";

// Drawn with when TERM names no description, or one that cannot place the cursor (dumb,
// a name this machine does not know). Every terminal in use (xterm and its kin, the Linux
// console, screen, tmux) understands the VT220's cursor addressing, scrolling region,
// cursor hiding and line-drawing set, and nothing more is asked: no colours (the screens
// fall back to reverse video and bold) and no alternate screen, which are what terminals
// disagree on.
constexpr const char* kFallbackType = "vt220";

constexpr const char* kTooSmallNotice =
    "The terminal is too small: make it at least 80 columns by 24 rows.";

bool present(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

// The capability without its padding ("$<5>"): a delay is no use to an emulator, and the
// bytes are written without curses.
std::string without_padding(const char* capability) {
  std::string out;
  if (!present(capability)) return out;
  for (const char* p = capability; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// The terminal description TERM names, if it can carry full-screen programs.
std::string terminal_type() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return kFallbackType;
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) return kFallbackType;
  const bool usable = present(cursor_address) && !hard_copy && !generic_type;
  del_curterm(cur_term);
  return usable ? term : kFallbackType;
}

bool no_color_requested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

bool utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

winsize terminal_size() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = {};
  return size;
}

bool large_enough(const winsize& size) {
  return size.ws_col >= kScreenColumns && size.ws_row >= kScreenRows - 1;
}

// The scrolling region over the whole terminal as it is now: curses sets one for the
// size it knew at the start.
std::string whole_scrolling_region() {
  const int rows = terminal_size().ws_row;
  if (!present(change_scroll_region) || rows <= 0) return {};
  return without_padding(tiparm(change_scroll_region, 0, rows - 1));
}

// The screens print the double-line frame as Unicode; curses draws it as the terminal
// and locale can (their line drawing, or plain characters).
const cchar_t* frame_character(char32_t code) {
  switch (code) {
    case U'╔': return WACS_D_ULCORNER;
    case U'╗': return WACS_D_URCORNER;
    case U'╚': return WACS_D_LLCORNER;
    case U'╝': return WACS_D_LRCORNER;
    case U'═': return WACS_D_HLINE;
    case U'║': return WACS_D_VLINE;
    default: return nullptr;
  }
}

// Whether the locale's character set has the character.
bool representable(char32_t code) {
  if (code < 0x80) return true;
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(buffer, static_cast<wchar_t>(code), &state) != static_cast<size_t>(-1);
}

void write_out(const std::string& bytes) {
  std::fputs(bytes.c_str(), stdout);
  std::fflush(stdout);
}

// What a refresh sends goes to the terminal in one write: curses writes a change in
// pieces (a move, the text, its attributes' reset), and the cursor's shape and
// visibility go through stdio apart. While this lives, standard output is a pipe; at its
// end what came through it is written out whole. Where no pipe can be had, the bytes go
// their own way, as they did. The attributes curses resets at the end of a refresh are
// held back where the next one sets them again (held_attributes.h).
class OneWrite {
 public:
  explicit OneWrite(HeldAttributes& held) : held_(held) {
    std::fflush(stdout);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      write_out(held_.release());
      return;
    }
    read_end_ = ends[0];
    // Room for any screen drawn whole, so that curses never waits on the pipe.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    terminal_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (terminal_ < 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
      close(ends[1]);
      restore();
      write_out(held_.release());
      return;
    }
    close(ends[1]);
  }
  ~OneWrite() {
    if (terminal_ < 0) return;
    std::fflush(stdout);
    dup2(terminal_, STDOUT_FILENO);
    std::string bytes;
    char buffer[8192];
    for (;;) {
      const ssize_t n = read(read_end_, buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    bytes = held_.filter(bytes);
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno != EINTR) {
        break;
      }
    }
    restore();
  }
  OneWrite(const OneWrite&) = delete;
  OneWrite& operator=(const OneWrite&) = delete;

 private:
  void restore() {
    if (read_end_ >= 0) close(read_end_);
    if (terminal_ >= 0) close(terminal_);
    read_end_ = terminal_ = -1;
  }

  HeldAttributes& held_;
  int read_end_ = -1;
  int terminal_ = -1;
};

// From the screen the suite draws on back to the shell's: the cursor to the terminal's
// last row (where the shell goes on when there is no alternate screen), then out of the
// alternate screen, which puts back the shell's cursor.
std::string leave_screen_bytes() {
  std::string bytes;
  const int rows = terminal_size().ws_row;
  if (present(cursor_address) && rows > 0)
    bytes += without_padding(tiparm(cursor_address, rows - 1, 0));
  bytes += without_padding(exit_ca_mode);
  return bytes;
}

// The terminal's suspend character (Ctrl+Z, unless `stty susp` says otherwise) stops the
// program as `kill -TSTP` does: the kernel sends SIGTSTP, which the key wait acts on. So
// it takes effect once a write is complete, like the signal; Ctrl+C and Ctrl+\ stay keys.
// A character the screens take as a key of their own stays that key.
void use_suspend_character(const termios& found) {
  const cc_t suspend = found.c_cc[VSUSP];
  constexpr cc_t kScreenKeys[] = {3, 8, 10, 12, 13, 27};
  const bool screen_key =
      std::find(std::begin(kScreenKeys), std::end(kScreenKeys), suspend) != std::end(kScreenKeys);
  if (!(found.c_lflag & ISIG) || suspend == _POSIX_VDISABLE || suspend >= 0x20 || screen_key) {
    return;
  }
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) != 0) return;
  modes.c_lflag |= ISIG | NOFLSH;  // NOFLSH: keys typed ahead are still there after `fg`
  modes.c_cc[VINTR] = _POSIX_VDISABLE;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = suspend;
  // Curses keeps the modes it sets again when the program takes the terminal back.
  if (tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes) == 0) def_prog_mode();
}

// Curses puts the switch to the alternate screen in its output as it starts. It goes
// nowhere: the console sends the switch itself, and only where the screen is not the
// suite's already (a second switch would save the cursor over the shell's, and clear).
bool discard_start_up_output() {
  std::fflush(stdout);
  const int terminal = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  bool discarded = false;
  if (terminal >= 0 && sink >= 0 && dup2(sink, STDOUT_FILENO) >= 0) {
    doupdate();
    std::fflush(stdout);
    discarded = dup2(terminal, STDOUT_FILENO) >= 0;
  }
  if (sink >= 0) close(sink);
  if (terminal >= 0) close(terminal);
  return discarded;
}

KeyReader::Time now() { return KeyReader::Clock::now(); }

}  // namespace

std::optional<std::string> TerminalConsole::unusable_reason() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return "standard input and output must be a terminal";
  }
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return "cannot read the terminal's size";
  if (!large_enough(size)) {
    return "the terminal is " + std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row) +
           "; it must be at least 80x24";
  }
  return std::nullopt;
}

TerminalConsole::TerminalConsole(const std::optional<handover::Received>& handed_over) {
  std::setlocale(LC_ALL, "");
  encoding_ = utf8_locale() ? TextEncoding::Utf8 : TextEncoding::Locale;
  reader_ = KeyReader(encoding_);
  tcgetattr(STDIN_FILENO, &found_modes_);
  // The terminal as a fault finds it, whatever standard output is at that moment (a
  // refresh writes through a pipe, see OneWrite).
  fault_fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  // Our handlers are in place before curses starts, so curses leaves SIGWINCH and
  // SIGTSTP to us and never shrinks its screen to a smaller terminal.
  signals::install();
  // The size is the terminal's own (ioctl), never the description's or LINES/COLUMNS.
  use_env(FALSE);
  use_tioctl(TRUE);
  const std::string type = terminal_type();
  screen_ = newterm(type.c_str(), stdout, stdin);
  if (screen_ == nullptr) throw std::runtime_error("cannot use this terminal type; check TERM");
  raw();
  noecho();
  nonl();
  use_suspend_character(found_modes_);
  // Keys are read here, not by curses: it must not cut drawing short when keys wait.
  typeahead(-1);
  // Everything is drawn in a window of rows 1 to 24: row 25 is never used, and a
  // terminal of 24 rows then shows every row drawn, also after a change of size.
  window_ = newwin(kScreenRows - 1, kScreenColumns, 0, 0);
  if (window_ == nullptr) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &found_modes_);
    delscreen(screen_);
    throw std::runtime_error("cannot set up the screen");
  }
  scrollok(window_, FALSE);
  mousemask(0, nullptr);
  colour_ = has_colors() && !no_color_requested();
  // The Linux console's font has no Braille and few blocks; the fallback type and every
  // description without colours stand for terminals older still.
  fine_characters_ = encoding_ == TextEncoding::Utf8 && colour_ && type != kFallbackType &&
                     !type.starts_with("linux");
  if (colour_) {
    start_color();
    init_pair(kNormalPair, COLOR_WHITE, COLOR_BLACK);
    init_pair(kReversePair, COLOR_BLACK, COLOR_WHITE);
    init_pair(kBrightPair, COLORS >= 16 ? 15 : COLOR_WHITE, COLOR_BLACK);
  }
  set_colours(Colours::Normal);
  clear();
  // Where curses's switch could not be held back it goes out with the first drawing.
  const bool discarded = discard_start_up_output();
  hold_ = handed_over || !discarded ? Hold::Lent : Hold::Returned;
  if (handed_over) reader_.add(handed_over->typeahead, now());
  take();
}

TerminalConsole::~TerminalConsole() {
  release(Hold::Returned);
  delwin(window_);
  delscreen(screen_);
  if (fault_fd_ >= 0) close(fault_fd_);
}

// What a fault writes to put the terminal back, worked out while nothing is amiss.
std::string TerminalConsole::restore_bytes() const {
  std::string bytes = "\030";  // CAN: ends an escape sequence the fault may have cut short
  bytes += without_padding(exit_attribute_mode);
  bytes += whole_scrolling_region();
  bytes += without_padding(cursor_normal);
  bytes += without_padding(exit_ca_mode);
  bytes += kUserCursorShape;
  return bytes;
}

void TerminalConsole::take() {
  if (hold_ == Hold::Taken) return;
  reset_prog_mode();
  std::string bytes = held_attributes_.release();
  if (hold_ == Hold::Returned) bytes += without_padding(enter_ca_mode);
  // Whatever region an earlier program left, curses draws as if there were none.
  bytes += whole_scrolling_region();
  write_out(bytes);
  hold_ = Hold::Taken;
  shape_known_ = false;
  // Draws everything afresh at the next refresh; the size may have changed meanwhile.
  resized();
}

void TerminalConsole::release(Hold to) {
  if (hold_ == Hold::Returned || hold_ == to) return;
  const bool from_program = hold_ == Hold::Taken;
  if (from_program && !too_small_) show();
  std::string bytes = held_attributes_.release();
  if (from_program) {
    bytes += without_padding(exit_attribute_mode);
    // Before the alternate screen is left: setting the region moves the cursor.
    bytes += whole_scrolling_region();
    bytes += without_padding(cursor_normal);
  }
  if (to == Hold::Returned) bytes += leave_screen_bytes();
  if (from_program) bytes += kUserCursorShape;
  write_out(bytes);
  if (from_program) tcsetattr(STDIN_FILENO, TCSADRAIN, &found_modes_);
  hold_ = to;
  if (to == Hold::Returned) signals::no_restore_on_fault();
}

void TerminalConsole::hand_over(bool keep_screen) {
  release(keep_screen ? Hold::Lent : Hold::Returned);
}

void TerminalConsole::take_back() { take(); }

void TerminalConsole::give_back_screen() {
  const std::string type = terminal_type();
  int error = 0;
  if (setupterm(type.c_str(), STDOUT_FILENO, &error) != OK) return;
  write_out(leave_screen_bytes());
  del_curterm(cur_term);
}

int TerminalConsole::attributes(Colours colours) const {
  if (!colour_) {
    switch (colours) {
      case Colours::Normal: return A_NORMAL;
      case Colours::Reverse: return A_REVERSE;
      case Colours::Bright: return A_BOLD;
    }
  }
  switch (colours) {
    case Colours::Normal: return COLOR_PAIR(kNormalPair);
    case Colours::Reverse: return COLOR_PAIR(kReversePair);
    case Colours::Bright: return COLOR_PAIR(kBrightPair) | (COLORS >= 16 ? A_NORMAL : A_BOLD);
  }
  return A_NORMAL;
}

void TerminalConsole::set_colours(Colours colours) {
  colours_ = colours;
  wattrset(window_, attributes(colours));
}

void TerminalConsole::clear() {
  wbkgdset(window_, ' ' | attributes(colours_));
  werase(window_);
  wbkgdset(window_, ' ');
  wmove(window_, 0, 0);
}

void TerminalConsole::place(int row, int column) { wmove(window_, row - 1, column - 1); }

void TerminalConsole::set_cursor(CursorShape shape) { wanted_shape_ = shape; }

void TerminalConsole::print(std::string_view text) {
  // Writing the last cell of the terminal returns ERR without scrolling: not a failure.
  std::wstring run;
  const auto add_run = [&] {
    if (!run.empty()) waddnwstr(window_, run.data(), static_cast<int>(run.size()));
    run.clear();
  };
  const auto add_marker = [&] {
    add_run();
    wattrset(window_, attributes(marker_colours(colours_)));
    waddnwstr(window_, L"?", 1);
    wattrset(window_, attributes(colours_));
  };
  screen_text::for_each_run(text, [&](const screen_text::Run& piece) {
    if (piece.marker) return add_marker();
    for (size_t i = 0; i < piece.text.size();) {
      char32_t code = 0;
      i += utf8::decode(piece.text, i, code);
      if (const cchar_t* frame = frame_character(code)) {
        add_run();
        wadd_wch(window_, frame);
      } else if (encoding_ == TextEncoding::Locale && !representable(code)) {
        add_marker();  // one cell, so nothing moves
      } else {
        run += static_cast<wchar_t>(code);
      }
    }
  });
  add_run();
}

void TerminalConsole::beep() { ::beep(); }

int TerminalConsole::cursor_row() const { return getcury(window_) + 1; }
int TerminalConsole::cursor_column() const { return getcurx(window_) + 1; }

void TerminalConsole::send_cursor_shape(CursorShape shape) {
  const int ps = shape == CursorShape::Block ? 2 : 4;  // steady block, steady underline
  const char* set = tigetstr(const_cast<char*>("Ss"));
  if (present(set)) {
    putp(tiparm(set, ps));
  } else {
    std::printf("\033[%d q", ps);
  }
  std::fflush(stdout);  // putp goes through stdio, the screen through write(2)
}

void TerminalConsole::show() {
  const OneWrite one_write(held_attributes_);
  if (wanted_shape_ == CursorShape::Hidden) {
    curs_set(0);
  } else {
    curs_set(1);
    if (!shape_known_ || shown_shape_ != wanted_shape_) {
      send_cursor_shape(wanted_shape_);
      shown_shape_ = wanted_shape_;
      shape_known_ = true;
    }
  }
  wrefresh(window_);
}

// Waits up to `timeout_ms` (-1: for as long as it takes) for bytes from the terminal or
// a signal; returns whether bytes came (they are then the reader's). A signal's flag is
// looked at by the caller before it waits again.
bool TerminalConsole::read_input(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
  const int n = poll(fds, signals::wake_fd() >= 0 ? 2 : 1, timeout_ms);
  if (n < 0) {
    if (errno == EINTR) return false;
    throw std::runtime_error("cannot read the keyboard");
  }
  if (n == 0) return false;
  if (fds[0].revents != 0) {
    char buffer[256];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0) {
      reader_.add(std::string_view(buffer, static_cast<size_t>(got)), now());
      return true;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    throw Terminated{SIGHUP};  // the terminal is gone
  }
  if (fds[1].revents & POLLIN) signals::drain();
  return false;
}

std::optional<Key> TerminalConsole::next_key(bool wait) {
  for (;;) {
    act_on_signals();
    bring_screen_up_to_date();
    const KeyReader::Answer answer = reader_.next(now());
    if (answer.key) {
      if (auto key = screen_key(std::move(*answer.key))) return key;
      continue;
    }
    if (!wait) {
      if (read_input(0)) continue;
      return std::nullopt;  // an Esc, or a sequence begun, is decided at a later look
    }
    read_input(answer.wait ? static_cast<int>(answer.wait->count()) : -1);
  }
}

// A termination ends the program; a stop hands the terminal back until `fg`; a change
// of size, or a continue after a stop not seen, draws the screen anew.
void TerminalConsole::act_on_signals() {
  if (int s = signals::pending_termination()) throw Terminated{s};
  // Where nothing could continue it, the terminal is not handed back for a stop.
  if (signals::take_stop() && signals::stop_possible()) stop(true);
  // Continued after a stop it could not see (SIGSTOP): in the background it would draw
  // over the shell, so it stops again until it is brought back; else it draws anew.
  if (signals::take_continue()) {
    if (in_foreground()) {
      resized();
    } else {
      stop(false);
    }
  }
  if (signals::take_resize()) resized();
}

void TerminalConsole::stop(bool stop_first) {
  release(Hold::Returned);  // in the background this stops at once (SIGTTOU), until `fg`
  // A program continued in the background (`bg`) stops again: it cannot use the terminal.
  if (stop_first || !in_foreground()) {
    while (signals::stop() && !in_foreground()) {
    }
  }
  take();
}

void TerminalConsole::bring_screen_up_to_date() {
  if (too_small_) {
    // Counts the window as drawn, so that reading a key does not draw it over the notice.
    wnoutrefresh(window_);
  } else {
    show();
  }
}

// The key as the screens get it, or nothing for a key the console deals with itself.
std::optional<Key> TerminalConsole::screen_key(Key key) {
  // Ctrl+L is no key: the screen is drawn again as it stands.
  if (key.is_other(kCtrlL)) {
    repaint();
    return std::nullopt;
  }
  // Keys typed on a screen that cannot be seen would act unseen; Ctrl+C still ends.
  if (too_small_ && !key.is(Key::Kind::CtrlC)) return std::nullopt;
  return key;
}

int TerminalConsole::key_descriptor() const { return STDIN_FILENO; }

void TerminalConsole::look_for_ctrl_c() {
  read_input(0);
  // Ctrl+C is byte 3 in raw mode, which no escape sequence or character holds.
  if (reader_.unread().find('\x03') != std::string_view::npos) throw CtrlCPressed{};
}

void TerminalConsole::resized() {
  too_small_ = !large_enough(terminal_size());
  // A fault restores the scrolling region of the terminal as it is now.
  signals::restore_on_fault(fault_fd_ >= 0 ? fault_fd_ : STDOUT_FILENO, restore_bytes(),
                            found_modes_);
  repaint();
}

void TerminalConsole::repaint() {
  shape_known_ = false;
  write_out(held_attributes_.release());
  // What another program wrote may have left its attributes on: the terminal's are
  // reset (reverse on, then off, sends the reset) so that curses knows them again.
  vidattr(A_REVERSE);
  vidattr(A_NORMAL);
  // Nor may it leave the terminal inserting what is drawn, or the cursor hidden: shown
  // and hidden again through curses, the cursor is what curses takes it to be.
  putp(present(exit_insert_mode) ? exit_insert_mode : "\033[4l");
  curs_set(0);
  curs_set(1);
  std::fflush(stdout);
  // Whatever the terminal shows now, the next refresh draws everything afresh.
  clearok(curscr, TRUE);
  if (too_small_) {
    // Curses would draw past the terminal's edges: a plain notice stands in its place.
    putp(clear_screen);
    std::fputs(kTooSmallNotice, stdout);
    std::fflush(stdout);
  }
}

bool TerminalConsole::in_foreground() {
  const pid_t owner = tcgetpgrp(STDIN_FILENO);
  return owner < 0 || owner == getpgrp();
}

}  // namespace korvanel
