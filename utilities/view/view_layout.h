#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console.h"
#include "screen.h"
#include "utf8.h"

// What the viewer's screens share: the file's path over them, the status row, the
// grouping of record numbers.
namespace korvanel::view_layout {

inline constexpr int kPathRow = 1;
inline constexpr int kStatusRow = 23;

// "1,234,567"
inline std::string grouped(std::int64_t number) {
  std::string digits = std::to_string(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > (digits[0] == '-' ? 1 : 0); at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

inline std::string right_aligned(std::string_view text, int width) {
  const int length = utf8::length(text);
  return std::string(static_cast<std::size_t>(std::max(0, width - length)), ' ') +
         std::string(text);
}

// The path and a rule under it, on a cleared screen.
inline void draw_path(Console& console, const std::string& path) {
  new_screen(console);
  console.print_at(kPathRow, 1, path);
  console.print_at(kPathRow + 1, 1, std::string(static_cast<std::size_t>(utf8::length(path)), '-'));
}

}  // namespace korvanel::view_layout
