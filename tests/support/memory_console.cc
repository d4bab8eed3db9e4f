/*
 * Keeps the screen as a grid of cells, each holding one character's UTF-8 text and its colours,
 * with a cursor that print advances and wraps past the last column without scrolling. Typed text
 * becomes one key per UTF-8 character in a queue that next_key drains. screen() turns the grid
 * back into the trimmed text that expected screens are written in.
 */
#include "memory_console.h"

#include "screen_text.h"
#include "utf8.h"

namespace korvanel {

MemoryConsole::MemoryConsole() { clear(); }

void MemoryConsole::clear() {
  for (auto& row : grid_) row.fill(Cell{" ", colours_});
  row_ = 1;
  column_ = 1;
}

void MemoryConsole::place(int row, int column) {
  row_ = row;
  column_ = column;
}

void MemoryConsole::print(std::string_view text) {
  // A wide character takes its cell and the next, which holds nothing of its own; a
  // character of no width joins the one before it.
  const auto put = [&](std::string ch, Colours colours, int columns) {
    if (columns == 0) {
      // A zero-width character is appended to the cell left of the cursor; at column 1 or off the
      // grid it is dropped.
      if (column_ > 1 && row_ >= 1 && row_ <= kScreenRows && column_ - 1 <= kScreenColumns) {
        grid_[row_ - 1][column_ - 2].ch += ch;
      }
      return;
    }
    // On the 80-column grid, a wide character at column 80 would end at 81, so it moves to column
    // 1 of the next row.
    if (column_ + columns - 1 > kScreenColumns) {  // autowrap, never scrolling
      column_ = 1;
      ++row_;
    }
    // Below the last row the cursor still advances, but nothing is written.
    if (row_ >= 1 && row_ <= kScreenRows && column_ >= 1) {
      grid_[row_ - 1][column_ - 1] = Cell{std::move(ch), colours};
      if (columns == 2) grid_[row_ - 1][column_] = Cell{"", colours};
    }
    column_ += columns;
  };
  screen_text::for_each_run(text, [&](const screen_text::Run& run) {
    if (run.marker) return put("?", marker_colours(colours_), 1);
    for (size_t i = 0; i < run.text.size();) {
      char32_t code = 0;
      const size_t n = utf8::decode(run.text, i, code);
      put(std::string(run.text.substr(i, n)), colours_, screen_text::columns_of(code));
      i += n;
    }
  });
}

void MemoryConsole::type(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t n = utf8::char_size(text, i);
    keys_.push_back(Key::character(std::string(text.substr(i, n))));
    i += n;
  }
}

void MemoryConsole::press(std::initializer_list<Key::Kind> kinds) {
  for (auto kind : kinds) press(kind);
}

std::optional<Key> MemoryConsole::next_key(bool wait) {
  if (wait) {
    ++key_waits_;
    if (on_wait_) on_wait_(*this);
  }
  // Hold markers are skipped only on a wait; a poll that meets one reports no key, so the keys
  // behind it stay queued until the program waits.
  while (!keys_.empty() && keys_.front().is_other(kHoldCode)) {
    if (!wait) return std::nullopt;
    keys_.pop_front();
  }
  if (keys_.empty()) {
    // Waiting on an empty script throws, which is how a scripted run ends.
    if (wait) throw ScriptEnded{};
    return std::nullopt;
  }
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::string MemoryConsole::row_text(int row) const {
  std::string text;
  for (const auto& cell : grid_[row - 1]) text += cell.ch;
  return text;
}

std::string MemoryConsole::text(int row, int column, int count) const {
  std::string text;
  for (int c = column; c < column + count && c <= kScreenColumns; ++c) text += cell(row, c).ch;
  return text;
}

std::string MemoryConsole::screen() const {
  std::vector<std::string> rows;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string text = row_text(r);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(std::move(text));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) out += '\n';
    out += rows[i];
  }
  return out;
}

}  // namespace korvanel
