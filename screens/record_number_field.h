#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "field.h"

namespace korvanel {

// A record number of up to four digits (or as many as the screen gives it) in cells
// shown through the picture "#,###" ("#,###,###" for seven): a comma before each group
// of three digits. A blank counts as the digit 0 once a digit has been typed; neither
// starts a number. The number is 0 until a digit is typed.
class RecordNumberField : public Field {
 public:
  static constexpr std::string_view kTemplate = " ,   ";
  static constexpr int kCells = 5;
  static constexpr int kDigits = 4;

  RecordNumberField(int row, int column, int digits = kDigits)
      : row_(row), column_(column), digits_allowed_(digits) {}

  std::int64_t value() const { return value_; }
  // The cells and the empty picture of a field of `digits` digits.
  static int cells(int digits) { return digits + (digits - 1) / 3; }
  static std::string empty_picture(int digits);

  void begin_visit() override { digits_ = 0; }
  CursorPlace cursor() const override;
  void take(Console& console, const Key& key) override;
  void clear(Console& console) override;

 private:
  int row_, column_;
  int digits_allowed_;
  std::int64_t value_ = 0;
  int digits_ = 0;  // digits typed during this visit
};

// A number of at most `digits` digits right-aligned in the field's cells, with a comma
// before each group of three: "    7", "1,234".
std::string record_number_picture(std::int64_t number, int digits = RecordNumberField::kDigits);

}  // namespace korvanel
