#pragma once

#include <string_view>

#include "data_file.h"
#include "field.h"

namespace korvanel {

// The Fields per Record field as the forms show it: the label, one cell, then the hint.
inline constexpr std::string_view kFieldsPerRecordLabel = "Fields per Record: ";
inline constexpr std::string_view kFieldsPerRecordHint = "  (maximum of 5)";

// One cell taking a digit from 1 to 5; 0 while empty.
class FieldsPerRecordField : public Field {
 public:
  FieldsPerRecordField(int row, int column) : row_(row), column_(column) {}

  int value() const { return value_; }

  void begin_visit() override { full_ = false; }
  CursorPlace cursor() const override {
    if (full_) return {row_, column_ + 1, CursorShape::Block};
    return {row_, column_, CursorShape::Typing};
  }
  void take(Console& console, const Key& key) override {
    if (full_ || !key.is(Key::Kind::Text) || key.text.size() != 1) return;
    const char digit = key.text[0];
    if (digit < '1' || digit > '0' + kMaxFieldsPerRecord) return;
    value_ = digit - '0';
    full_ = true;
    show_in_field(console, row_, column_, key.text);
  }
  void clear(Console& console) override {
    value_ = 0;
    show_in_field(console, row_, column_, " ");
  }

 private:
  int row_, column_;
  int value_ = 0;
  bool full_ = false;
};

}  // namespace korvanel
