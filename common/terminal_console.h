#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "console.h"
#include "handover.h"
#include "held_attributes.h"
#include "key.h"
#include "key_decoder.h"
#include "key_reader.h"

typedef struct _win_st WINDOW;
typedef struct screen SCREEN;

namespace korvanel {

// The console on a real terminal: drawing through ncursesw, keys read from the terminal
// and decoded here (key_reader.h). The only code that includes curses.
//
// Curses only draws: the terminal's modes, the alternate screen and the cursor's shape
// are set and put back here, so that a program of the suite can hand the screen to the
// next one as it stands. The keypad's modes are never changed (the keys are read in
// either mode), so they stay as the user had them.
class TerminalConsole : public Console {
 public:
  // Why standard input and output cannot carry the suite's screens, or nothing.
  static std::optional<std::string> unusable_reason();

  // `handed_over`: what the program before this one handed over; the screen is then
  // taken as it stands, and the keys it had read come first.
  explicit TerminalConsole(const std::optional<handover::Received>& handed_over = std::nullopt);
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

  // How the terminal's characters are read: UTF-8, or the locale's own character set.
  TextEncoding encoding() const { return encoding_; }

  // Hands the terminal to a program about to replace this one, in its normal modes with
  // the cursor shown: `keep_screen` leaves the screen as it stands (for a program of the
  // suite, which takes it so), else the shell's screen is back. `take_back` takes it
  // again if that start failed.
  void hand_over(bool keep_screen);
  void take_back();
  // The bytes from the terminal not taken as keys yet.
  std::string_view unread_input() const { return reader_.unread(); }

  // For a program that was handed the screen and ends before it takes the terminal:
  // the shell's screen back.
  static void give_back_screen();

  int key_descriptor() const override;
  void look_for_ctrl_c() override;

 protected:
  std::optional<Key> next_key(bool wait) override;
  int cursor_row() const override;
  int cursor_column() const override;

 private:
  // Who has the terminal: this program (its modes, its screen), the next program with
  // the screen left as it stands, or the shell.
  enum class Hold { Taken, Lent, Returned };

  void release(Hold to);
  void take();
  void act_on_signals();
  void stop(bool stop_first);
  void bring_screen_up_to_date();
  std::optional<Key> screen_key(Key key);
  bool read_input(int timeout_ms);
  int attributes(Colours colours) const;
  void show();
  void resized();
  void repaint();
  void send_cursor_shape(CursorShape shape);
  static bool in_foreground();
  std::string restore_bytes() const;

  SCREEN* screen_ = nullptr;
  WINDOW* window_ = nullptr;
  termios found_modes_{};  // the terminal's modes as the program found them
  int fault_fd_ = -1;      // the terminal, for what a fault writes
  bool colour_ = false;    // colour pairs, or attributes only (no colours, or NO_COLOR)
  TextEncoding encoding_ = TextEncoding::Utf8;
  bool fine_characters_ = false;
  KeyReader reader_;
  bool too_small_ = false;
  Hold hold_ = Hold::Returned;
  Colours colours_ = Colours::Normal;
  CursorShape wanted_shape_ = CursorShape::Typing;
  CursorShape shown_shape_ = CursorShape::Hidden;
  bool shape_known_ = false;
  HeldAttributes held_attributes_;  // what curses reset at the end of the last refresh
};

}  // namespace korvanel
