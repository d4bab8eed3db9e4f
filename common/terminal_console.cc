#include "terminal_console.h"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <stdexcept>

#include "control_flow.h"
#include "signals.h"

namespace korvanel {
namespace {

constexpr short kNormalPair = 1;
constexpr short kReversePair = 2;
constexpr short kBrightPair = 3;
constexpr int kEscapeDelayMs = 25;

attr_t attributes(Colours colours) {
  if (!has_colors()) {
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

std::string to_utf8(wchar_t ch) {
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  const size_t n = std::wcrtomb(buffer, ch, &state);
  if (n == static_cast<size_t>(-1)) return {};
  return std::string(buffer, n);
}

Key decode_character(wint_t ch) {
  switch (ch) {
    case 13:
    case 10: return Key::of(Key::Kind::Enter);
    case 3: return Key::of(Key::Kind::CtrlC);
    case 8:
    case 127: return Key::of(Key::Kind::Backspace);
    default: break;
  }
  if (ch < 32) return Key::other(static_cast<int>(ch));
  std::string text = to_utf8(static_cast<wchar_t>(ch));
  if (text.empty()) return Key::other(static_cast<int>(ch));
  return Key::character(std::move(text));
}

Key decode_function_key(wint_t code) {
  switch (code) {
    case KEY_ENTER: return Key::of(Key::Kind::Enter);
    case KEY_END: return Key::of(Key::Kind::End);
    case KEY_NPAGE: return Key::of(Key::Kind::PgDn);
    case KEY_PPAGE: return Key::of(Key::Kind::PgUp);
    case KEY_HOME: return Key::of(Key::Kind::Home);
    case KEY_IC: return Key::of(Key::Kind::Ins);
    case KEY_DC: return Key::of(Key::Kind::Del);
    case KEY_BACKSPACE: return Key::of(Key::Kind::Backspace);
    default: break;
  }
  if (code == static_cast<wint_t>(KEY_F(10))) return Key::of(Key::Kind::F10);
  return Key::other(static_cast<int>(code));
}

bool large_enough(const winsize& size) {
  return size.ws_col >= kScreenColumns && size.ws_row >= kScreenRows - 1;
}

constexpr const char* kTooSmallNotice =
    "The terminal is too small: make it at least 80 columns by 24 rows.";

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

TerminalConsole::TerminalConsole() {
  // The frame characters and typed text need a UTF-8 character type.
  std::setlocale(LC_ALL, "");
  if (MB_CUR_MAX == 1) std::setlocale(LC_CTYPE, "C.UTF-8");
  // Our handler is in place before curses starts, so curses leaves SIGWINCH to us and
  // never shrinks its screen to a smaller terminal.
  signals::install();
  set_escdelay(kEscapeDelayMs);
  // The size checked above is the terminal's own: LINES and COLUMNS must not override it.
  use_env(FALSE);
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    throw std::runtime_error("cannot use this terminal type; check TERM");
  }
  raw();
  noecho();
  nonl();
  // Everything is drawn in a window of rows 1 to 24: row 25 is never used, and a
  // terminal of 24 rows then shows every row drawn, also after a change of size.
  window_ = newwin(kScreenRows - 1, kScreenColumns, 0, 0);
  if (window_ == nullptr) {
    endwin();
    throw std::runtime_error("cannot set up the screen");
  }
  keypad(window_, TRUE);
  nodelay(window_, TRUE);
  intrflush(window_, FALSE);
  scrollok(window_, FALSE);
  mousemask(0, nullptr);
  if (has_colors()) {
    start_color();
    init_pair(kNormalPair, COLOR_WHITE, COLOR_BLACK);
    init_pair(kReversePair, COLOR_BLACK, COLOR_WHITE);
    init_pair(kBrightPair, COLORS >= 16 ? 15 : COLOR_WHITE, COLOR_BLACK);
  }
  set_colours(Colours::Normal);
  clear();
}

TerminalConsole::~TerminalConsole() { leave(); }

void TerminalConsole::leave() {
  if (suspended_) return;
  suspended_ = true;
  if (!too_small_) show();
  // endwin does not reset the cursor shape.
  const char* reset = tigetstr(const_cast<char*>("Se"));
  if (reset != nullptr && reset != reinterpret_cast<char*>(-1)) {
    putp(reset);
  } else {
    std::fputs("\033[0 q", stdout);
  }
  std::fflush(stdout);
  curs_set(1);
  endwin();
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
  waddnstr(window_, text.data(), static_cast<int>(text.size()));
}

void TerminalConsole::beep() { ::beep(); }

int TerminalConsole::cursor_row() const { return getcury(window_) + 1; }
int TerminalConsole::cursor_column() const { return getcurx(window_) + 1; }

void TerminalConsole::send_cursor_shape(CursorShape shape) {
  const int ps = shape == CursorShape::Block ? 2 : 4;  // steady block, steady underline
  const char* set = tigetstr(const_cast<char*>("Ss"));
  if (set != nullptr && set != reinterpret_cast<char*>(-1)) {
    putp(tiparm(set, ps));
  } else {
    std::printf("\033[%d q", ps);
  }
  std::fflush(stdout);  // putp goes through stdio, the screen through write(2)
}

void TerminalConsole::show() {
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

std::optional<Key> TerminalConsole::next_key(bool wait) {
  for (;;) {
    if (int s = signals::pending_termination()) throw Terminated{s};
    if (signals::take_resize()) resized();
    if (too_small_) {
      // Counts the window as drawn, so that reading a key does not draw it over the notice.
      wnoutrefresh(window_);
    } else {
      show();
    }
    wint_t ch = 0;
    const int result = wget_wch(window_, &ch);
    if (result == KEY_CODE_YES && (ch == KEY_RESIZE || ch == KEY_MOUSE)) continue;
    if (result == KEY_CODE_YES || result == OK) {
      Key key = result == OK ? decode_character(ch) : decode_function_key(ch);
      // Keys typed on a screen that cannot be seen would act unseen; Ctrl+C still ends.
      if (too_small_ && !key.is(Key::Kind::CtrlC)) continue;
      return key;
    }
    if (!wait) return std::nullopt;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
    const int n = poll(fds, signals::wake_fd() >= 0 ? 2 : 1, -1);
    if (n < 0 && errno != EINTR) throw std::runtime_error("cannot read the keyboard");
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) throw Terminated{SIGHUP};
    if (n > 0 && (fds[1].revents & POLLIN)) signals::drain();
  }
}

void TerminalConsole::resized() {
  winsize size{};
  too_small_ = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && !large_enough(size);
  shape_known_ = false;
  // Whatever the terminal shows now, the next refresh draws everything afresh.
  clearok(curscr, TRUE);
  if (too_small_) {
    // Curses would draw past the terminal's edges: a plain notice stands in its place.
    putp(clear_screen);
    std::fputs(kTooSmallNotice, stdout);
    std::fflush(stdout);
  }
}

void TerminalConsole::suspend_for_exec() { leave(); }

void TerminalConsole::resume() {
  suspended_ = false;
  // The next refresh takes the terminal back; the screen is drawn again whole.
  clearok(curscr, TRUE);
  shape_known_ = false;
  show();
}

}  // namespace korvanel
