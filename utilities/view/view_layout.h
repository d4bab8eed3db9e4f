#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console.h"
#include "screen.h"
#include "screen_text.h"
#include "utf8.h"

// What the viewer's screens share: the file's path over them, the status row.
namespace korvanel::view_layout {

inline constexpr int kPathRow = 1;
inline constexpr int kStatusRow = 23;

inline std::string right_aligned(std::string_view text, int width) {
  const int length = screen_text::width(text);
  return std::string(static_cast<std::size_t>(std::max(0, width - length)), ' ') +
         std::string(text);
}

// The path and a rule under it, on a cleared screen.
inline void draw_path(Console& console, const std::string& path) {
  new_screen(console);
  console.print_at(kPathRow, 1, path);
  console.print_at(kPathRow + 1, 1,
                   std::string(static_cast<std::size_t>(screen_text::width(path)), '-'));
}

}  // namespace korvanel::view_layout
