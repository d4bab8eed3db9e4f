/*
 * Records a record number as it is typed, one digit at a time, and draws it right-aligned with
 * grouping commas. cells() derives the field's width from its digit count, so the cursor, the
 * empty picture and the drawn number all use the same cells. begin_visit, in the header, resets
 * the per-visit digit count. take() uses that count both to stop at the limit and to let a visit's
 * first digit replace the number held.
 */
#include "record_number_field.h"

#include <algorithm>

#include "number_format.h"

namespace korvanel {

CursorPlace RecordNumberField::cursor() const {
  const int cells = RecordNumberField::cells(digits_allowed_);
  // Once every allowed digit is typed, the block cursor sits just past the last cell. Until then
  // the typing cursor stays on the last cell, because digits fill in from the right.
  if (digits_ >= digits_allowed_) return {row_, column_ + cells, CursorShape::Block};
  return {row_, column_ + cells - 1, CursorShape::Typing};
}

void RecordNumberField::take(Console& console, const Key& key) {
  if (digits_ >= digits_allowed_ || !key.is(Key::Kind::Text) || key.text.size() != 1) return;
  const char c = key.text[0] == ' ' ? '0' : key.text[0];
  // Any non-digit is ignored. So is a 0, typed or from a blank, as the first digit of a visit,
  // which leaves the held number as it was.
  if (c < '0' || c > '9' || (c == '0' && digits_ == 0)) return;
  // The first digit of a visit replaces the number held.
  value_ = (digits_ == 0 ? 0 : value_ * 10) + (c - '0');
  ++digits_;
  show_in_field(console, row_, column_, record_number_picture(value_, digits_allowed_));
}

void RecordNumberField::clear(Console& console) {
  value_ = 0;
  show_in_field(console, row_, column_, empty_picture(digits_allowed_));
}

std::string RecordNumberField::empty_picture(int digits) {
  std::string picture(static_cast<size_t>(cells(digits)), ' ');
  // A comma goes every fourth cell, counting back from the right end. With 4 digits there are 5
  // cells and one comma at index 1, giving " ,   ". With 7 digits there are 9 cells and commas at
  // indexes 5 and 1.
  for (int comma = static_cast<int>(picture.size()) - 4; comma > 0; comma -= 4) {
    picture[static_cast<size_t>(comma)] = ',';
  }
  return picture;
}

std::string record_number_picture(std::int64_t number, int digits) {
  const std::string text = grouped(number);
  const size_t cells = static_cast<size_t>(RecordNumberField::cells(digits));
  // std::min keeps the pad count from wrapping below zero when the grouped text is wider than the
  // field's cells.
  return std::string(cells - std::min(cells, text.size()), ' ') + text;
}

}  // namespace korvanel
