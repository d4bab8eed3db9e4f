#pragma once

#include <string>

#include "field.h"

namespace korvanel {

// A number typed into 17 cells: an optional leading "-", digits, one "." and digits,
// at most 15 typed characters. A blank is a 0; a leading 0 is dropped; after 15
// characters without a point, the point is added by itself and the cell is full. The
// value it holds is updated after every character taken.
class ValueCell : public Field {
 public:
  static constexpr int kCells = 17;

  ValueCell(int row, int column, double& value);

  void begin_visit() override;
  CursorPlace cursor() const override;
  void take(Console& console, const Key& key) override;
  void clear(Console& console) override;

 private:
  static constexpr size_t kMaxTyped = 15;

  void show(Console& console, std::string_view text);
  void take_point(Console& console);
  void store();

  int row_, column_;
  double* value_;
  std::string buffer_;
  bool full_ = false;
};

}  // namespace korvanel
