/*
 * Edits a record number from typed digits only, redrawing the five-cell picture after each digit.
 */
#include "record_number_field.h"

namespace korvanel {

CursorPlace RecordNumberField::cursor() const {
  // Once all four digits are typed, a block cursor rests just past the field. Until then the
  // typing cursor sits on the last cell, because the number fills in from the right.
  if (digits_ >= kDigits) return {row_, column_ + kCells, CursorShape::Block};
  return {row_, column_ + kCells - 1, CursorShape::Typing};
}

void RecordNumberField::take(Console& console, const Key& key) {
  if (digits_ >= kDigits || !key.is(Key::Kind::Text) || key.text.size() != 1) return;
  const char c = key.text[0] == ' ' ? '0' : key.text[0];
  if (c < '0' || c > '9' || (c == '0' && digits_ == 0)) return;
  // The first digit of a visit replaces the number held.
  value_ = (digits_ == 0 ? 0 : value_ * 10) + (c - '0');
  ++digits_;
  show_in_field(console, row_, column_, record_number_picture(value_));
}

void RecordNumberField::clear(Console& console) {
  value_ = 0;
  show_in_field(console, row_, column_, kTemplate);
}

std::string record_number_picture(int number) {
  std::string digits = std::to_string(number);
  // The number 1234 becomes "1,234", while 56 keeps no comma and is padded to "   56".
  if (digits.size() > 3) digits.insert(digits.size() - 3, ",");
  return std::string(RecordNumberField::kCells - digits.size(), ' ') + digits;
}

}  // namespace korvanel
