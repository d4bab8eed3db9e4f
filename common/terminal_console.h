#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "console.h"
#include "key_decoder.h"

typedef struct _win_st WINDOW;
typedef struct screen SCREEN;

namespace korvanel {

// The console on a real terminal: drawing through ncursesw, keys read from the terminal
// and decoded here (key_decoder.h). The only code that includes curses.
class TerminalConsole : public Console {
 public:
  // Why standard input and output cannot carry the suite's screens, or nothing.
  static std::optional<std::string> unusable_reason();

  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void set_colours(Colours colours) override;
  void clear() override;
  void place(int row, int column) override;
  void set_cursor(CursorShape shape) override;
  void print(std::string_view text) override;
  void beep() override;
  void update() override { show(); }
  bool fine_characters() const override { return fine_characters_; }

  // Hands the terminal in its normal state (as at the end of the program) to a program
  // about to replace this one; `resume` takes it back if that start failed.
  // How the terminal's characters are read: UTF-8, or the locale's own character set.
  TextEncoding encoding() const { return encoding_; }

  void suspend_for_exec();
  void resume();

  int key_descriptor() const override;
  void look_for_ctrl_c() override;

 protected:
  std::optional<Key> next_key(bool wait) override;
  int cursor_row() const override;
  int cursor_column() const override;

 private:
  int attributes(Colours colours) const;
  void show();
  void leave();
  void resized();
  void repaint();
  void send_cursor_shape(CursorShape shape);
  bool read_input(int timeout_ms);
  void stop_until_foreground(bool stop_first);
  static bool in_foreground();
  std::string restore_bytes() const;

  SCREEN* screen_ = nullptr;
  WINDOW* window_ = nullptr;
  termios found_modes_{};  // the terminal's modes as the program found them
  bool colour_ = false;    // colour pairs, or attributes only (no colours, or NO_COLOR)
  TextEncoding encoding_ = TextEncoding::Utf8;
  bool fine_characters_ = false;
  std::string pending_;  // bytes from the terminal not yet taken as keys
  bool too_small_ = false;
  bool suspended_ = false;  // the terminal has been handed back (endwin)
  Colours colours_ = Colours::Normal;
  CursorShape wanted_shape_ = CursorShape::Typing;
  CursorShape shown_shape_ = CursorShape::Hidden;
  bool shape_known_ = false;
};

}  // namespace korvanel
