/*
 * Echoes typed text from the field's first cell. The first key of a visit replaces the text held;
 * later keys append to it. keys_taken_, reset by begin_visit, counts every key taken, including
 * ones that add no character. screen_text::width measures how many cells the text held takes up.
 */
#include "text_field.h"

#include "screen_text.h"

namespace korvanel {

TextField::TextField(int row, int column, int cells, Blank blank)
    : row_(row), column_(column), cells_(cells), blank_(blank) {}

void TextField::begin_visit() { keys_taken_ = 0; }

bool TextField::full() const {
  // The width test is skipped before the visit's first key, since text_ then still holds the
  // previous visit's text, which the next key will replace.
  return keys_taken_ >= cells_ || (keys_taken_ > 0 && screen_text::width(text_) >= cells_);
}

CursorPlace TextField::cursor() const {
  if (full()) return {row_, column_ + cells_, CursorShape::Block};
  return {row_, column_ + cells_ - 1, CursorShape::Typing};
}

void TextField::take(Console& console, const Key& key) {
  if (full()) return;
  std::string added;
  if (key.is(Key::Kind::Text))
    added = (key.text == " " && blank_ == Blank::AsZero) ? "0" : key.text;
  // The field holds what fits in its cells: a wide character that would not is refused.
  const int used = keys_taken_ == 0 ? 0 : screen_text::width(text_);
  // With 10 cells and text of width 9, a wide character of width 2 would make 11, so it beeps and
  // is not taken.
  if (used + screen_text::width(added) > cells_) {
    console.beep();
    return;
  }
  if (keys_taken_ == 0) text_.clear();
  text_ += added;
  ++keys_taken_;
  // All cells are blanked before the text is redrawn, so a shorter text leaves nothing of the old
  // one showing.
  show_in_field(console, row_, column_, std::string(cells_, ' '));
  show_in_field(console, row_, column_, text_);
}

void TextField::clear(Console& console) {
  text_.clear();
  show_in_field(console, row_, column_, std::string(cells_, ' '));
}

}  // namespace korvanel
