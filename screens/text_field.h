#pragma once

#include <string>
#include <string_view>

#include "field.h"

namespace korvanel {

// A field of free text typed from its first cell: the Drive and Directory field (26
// cells, a blank taken as "0") and the name text fields of Add To (10 cells, a blank
// stays a blank). A key that gives no character uses a key position and adds nothing.
// The field takes as many keys as it has cells, and as many characters as fit in them: a
// wide character takes two cells, and one that would not fit is refused with a beep.
class TextField : public Field {
 public:
  enum class Blank { AsZero, AsBlank };
  TextField(int row, int column, int cells, Blank blank);

  const std::string& text() const { return text_; }

  void begin_visit() override;
  CursorPlace cursor() const override;
  void take(Console& console, const Key& key) override;
  void clear(Console& console) override;

 private:
  bool full() const;

  int row_, column_, cells_;
  Blank blank_;
  std::string text_;
  int keys_taken_ = 0;
};

// The Drive and Directory field, as every form and the directory screen show it: the
// label, 26 cells, then the hint.
inline constexpr int kDirectoryCells = 26;
inline constexpr std::string_view kDirectoryLabel = "Drive and Directory: ";
inline constexpr std::string_view kDirectoryHint = "  (ex: C:\\DATA)";

}  // namespace korvanel
