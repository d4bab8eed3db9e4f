#pragma once

#include <array>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "console.h"

namespace korvanel {

// The console as a 25x80 grid in memory, with a scripted key queue. Tests drive screens
// through it and read the cells, the cursor and the beeps back.
class MemoryConsole : public Console {
 public:
  struct Cell {
    std::string ch = " ";
    Colours colours = Colours::Normal;
  };
  // Thrown when a key is waited for after the script has run out.
  struct ScriptEnded {};

  MemoryConsole();

  void set_colours(Colours colours) override { colours_ = colours; }
  void clear() override;
  void place(int row, int column) override;
  void set_cursor(CursorShape shape) override { shape_ = shape; }
  void print(std::string_view text) override;
  void beep() override { ++beeps_; }
  bool fine_characters() const override { return fine_characters_; }
  void set_fine_characters(bool fine) { fine_characters_ = fine; }

  // Script: typed text (one key per character) and single keys, in order.
  void type(std::string_view text);
  void press(Key key) { keys_.push_back(std::move(key)); }
  void press(Key::Kind kind) { press(Key::of(kind)); }
  void press(std::initializer_list<Key::Kind> kinds);
  // The keys after this one are typed only once the program waits for a key: work it
  // does between key reads runs to its end first, as it would for a slow typist.
  static constexpr int kHoldCode = -1;
  void hold() { press(Key::other(kHoldCode)); }
  size_t keys_left() const { return keys_.size(); }
  // Called each time a key is waited for, before the key is taken from the script.
  void on_wait(std::function<void(const MemoryConsole&)> hook) { on_wait_ = std::move(hook); }

  const Cell& cell(int row, int column) const { return grid_[row - 1][column - 1]; }
  // One row as text, all 80 columns.
  std::string row_text(int row) const;
  // `count` cells of a row from `column`, as text.
  std::string text(int row, int column, int count) const;
  // The whole screen: each row with its trailing blanks removed, trailing empty rows
  // dropped, rows joined by "\n".
  std::string screen() const;
  Colours current_colours() const { return colours_; }
  int cursor_row() const override { return row_; }
  int cursor_column() const override { return column_; }
  CursorShape cursor_shape() const { return shape_; }
  int beeps() const { return beeps_; }
  int key_waits() const { return key_waits_; }

 protected:
  std::optional<Key> next_key(bool wait) override;

 private:
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> grid_;
  Colours colours_ = Colours::Normal;
  int row_ = 1;
  int column_ = 1;
  CursorShape shape_ = CursorShape::Typing;
  int beeps_ = 0;
  int key_waits_ = 0;
  bool fine_characters_ = false;
  std::deque<Key> keys_;
  std::function<void(const MemoryConsole&)> on_wait_;
};

}  // namespace korvanel
