#include "text_field.h"

namespace korvanel {

TextField::TextField(int row, int column, int cells, Blank blank)
    : row_(row), column_(column), cells_(cells), blank_(blank) {}

void TextField::begin_visit() { keys_taken_ = 0; }

CursorPlace TextField::cursor() const {
  if (keys_taken_ >= cells_) return {row_, column_ + cells_, CursorShape::Block};
  return {row_, column_ + cells_ - 1, CursorShape::Typing};
}

void TextField::take(Console& console, const Key& key) {
  if (keys_taken_ >= cells_) return;
  if (keys_taken_ == 0) text_.clear();
  if (key.is(Key::Kind::Text)) {
    text_ += (key.text == " " && blank_ == Blank::AsZero) ? "0" : key.text;
  }
  ++keys_taken_;
  show_in_field(console, row_, column_, std::string(cells_, ' '));
  show_in_field(console, row_, column_, text_);
}

void TextField::clear(Console& console) {
  text_.clear();
  show_in_field(console, row_, column_, std::string(cells_, ' '));
}

}  // namespace korvanel
