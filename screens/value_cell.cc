/*
 * Builds the typed characters up in buffer_. After each digit or point, the buffer is parsed into
 * the double the caller passed in, so the caller's variable tracks what the cell shows.
 * begin_visit empties the buffer, so each visit types a new number, while the stored value stays
 * until the next character is taken or clear() runs. take_point serves both a typed point and the
 * point added after the 15th character without one.
 */
#include "value_cell.h"

#include "number_format.h"
#include "utf8.h"

namespace korvanel {

ValueCell::ValueCell(int row, int column, double& value)
    : row_(row), column_(column), value_(&value) {}

void ValueCell::begin_visit() {
  buffer_.clear();
  full_ = false;
}

CursorPlace ValueCell::cursor() const {
  if (full_) return {row_, column_ + kCells, CursorShape::Block};
  return {row_, column_ + kCells - 2, CursorShape::Typing};
}

void ValueCell::show(Console& console, std::string_view text) {
  // Columns 1 to 16 of the cell: the 17th only ever holds a shown value, never typing.
  show_in_field(console, row_, column_, std::string(kCells - 1, ' '));
  show_in_field(console, row_, column_, text);
}

void ValueCell::store() {
  std::string_view text = buffer_;
  // A trailing point is dropped before parsing, so "12." stores 12. An empty buffer or a lone "-"
  // stores 0. If parse_value gives nothing, the earlier value is kept.
  if (text.ends_with('.')) text.remove_suffix(1);
  if (text.empty() || text == "-") {
    *value_ = 0.0;
  } else if (auto value = parse_value(text)) {
    *value_ = *value;
  }
}

void ValueCell::take_point(Console& console) {
  buffer_ += '.';
  store();
  show(console, buffer_);
  if (buffer_.size() >= kMaxTyped) full_ = true;
}

void ValueCell::take(Console& console, const Key& key) {
  if (full_ || !key.is(Key::Kind::Text) || key.text.size() != 1) return;
  char c = key.text[0];
  if (c == ' ') c = '0';
  const bool digit = c >= '0' && c <= '9';
  if (buffer_.find('.') != std::string::npos) {
    if (!digit) return;
    buffer_ += c;
    store();
    show(console, buffer_);
    if (buffer_.size() >= kMaxTyped) full_ = true;
    return;
  }
  // Zeros after a point are handled by the branch above, so only a leading zero before any point
  // is dropped, with or without a minus in front.
  if (c == '0' && (buffer_.empty() || buffer_ == "-")) return;
  if (c == '-') {
    // A minus is taken only as the very first character, and it stores nothing by itself.
    if (!buffer_.empty()) return;
    buffer_ = "-";  // the value changes with the first digit or point after it
    show(console, buffer_);
    return;
  }
  if (c == '.') {
    take_point(console);
    return;
  }
  if (!digit) return;
  buffer_ += c;
  store();
  show(console, buffer_);
  // Fifteen digits without a point reach kMaxTyped. The point is then added, which makes 16
  // characters, and take_point marks the cell full.
  if (buffer_.size() == kMaxTyped) take_point(console);
}

void ValueCell::clear(Console& console) {
  *value_ = 0.0;
  show_in_field(console, row_, column_, std::string(kCells, ' '));
}

}  // namespace korvanel
