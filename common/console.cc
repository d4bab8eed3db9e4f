#include "console.h"

#include <algorithm>

#include "control_flow.h"
#include "screen_text.h"
#include "utf8.h"

namespace korvanel {

void Console::print_line(std::string_view text) {
  // Worked out from where the text starts: a terminal moves its cursor on by itself
  // after the 80th column, the in-memory grid only at the next character.
  const int row = cursor_row();
  const int last = cursor_column() - 1 + screen_text::width(text) - 1;
  print(text);
  place(row + (last > 0 ? last / kScreenColumns : 0) + 1, 1);
}

Key Console::trapped(Key key) {
  if (key.is(Key::Kind::CtrlC)) throw CtrlCPressed{};
  return key;
}

std::optional<Key> Console::read_key() {
  auto key = next_key(false);
  if (key) trapped(*key);
  return key;
}

Key Console::wait_key() {
  for (;;) {
    if (auto key = next_key(true)) return trapped(std::move(*key));
  }
}

std::string Console::read_line(int limit) {
  set_cursor(CursorShape::Typing);
  const int row = cursor_row();
  const int start = cursor_column();
  // The reply and the cursor after it stay on the row: what does not fit is not taken.
  limit = std::max(0, std::min(limit, kScreenColumns - start));
  // Counted in columns: a wide character takes two.
  std::string line;
  for (;;) {
    Key key = wait_key();
    const int columns = screen_text::width(line);
    if (key.is(Key::Kind::Enter)) return line;
    if (key.is(Key::Kind::Backspace) && !line.empty()) {
      utf8::pop_back(line);
      const int left = screen_text::width(line);
      place(row, start + left);
      print(std::string(static_cast<size_t>(columns - left), ' '));
      place(row, start + left);
    } else if (key.is(Key::Kind::Text) && columns + screen_text::width(key.text) <= limit) {
      line += key.text;
      print(key.text);
    }
  }
}

}  // namespace korvanel
