#pragma once

#include <string>
#include <string_view>

#include "field.h"

namespace korvanel {

// A record number of up to four digits in five cells, shown through the picture "#,###".
// A blank counts as the digit 0 once a digit has been typed; neither starts a number.
// The number is 0 until a digit is typed.
class RecordNumberField : public Field {
 public:
  static constexpr std::string_view kTemplate = " ,   ";
  static constexpr int kCells = 5;
  static constexpr int kDigits = 4;

  RecordNumberField(int row, int column) : row_(row), column_(column) {}

  int value() const { return value_; }

  void begin_visit() override { digits_ = 0; }
  CursorPlace cursor() const override;
  void take(Console& console, const Key& key) override;
  void clear(Console& console) override;

 private:
  int row_, column_;
  int value_ = 0;
  int digits_ = 0;  // digits typed during this visit
};

// A number from 1 to 9,999 right-aligned in five columns, with a comma before the last
// three digits when it has four: "    7", "1,234".
std::string record_number_picture(int number);

}  // namespace korvanel
