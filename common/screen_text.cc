/*
 * Decides how each character of a UTF-8 text shows on the screen. Control and default-ignorable
 * code points, and bytes that are no UTF-8, become a one-column marker, and the rest take
 * wcwidth's columns. showable_run splits a text into runs, for_each_run walks them, and width sums
 * their columns.
 */
#include "screen_text.h"

#include <wchar.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "utf8.h"

namespace korvanel::screen_text {
namespace {

// The format characters, the line and paragraph separators and the rest of the
// default-ignorable code points, as of Unicode 15.
constexpr std::pair<char32_t, char32_t> kInvisible[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},
    {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
};

}  // namespace

bool unshowable(char32_t code) {
  if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return true;
  const auto after =
      std::upper_bound(std::begin(kInvisible), std::end(kInvisible), code,
                       [](char32_t c, const auto& range) { return c < range.first; });
  return after != std::begin(kInvisible) && code <= std::prev(after)->second;
}

int columns_of(char32_t code) {
  if (unshowable(code)) return 1;
  const int w = ::wcwidth(static_cast<wchar_t>(code));
  // A negative wcwidth, for a character the locale cannot print, counts as one column.
  return w < 0 ? 1 : w;
}

int width(std::string_view text) {
  int total = 0;
  for_each_run(text, [&](const Run& run) {
    if (run.marker) {
      ++total;
      return;
    }
    for (std::size_t i = 0; i < run.text.size();) {
      char32_t code = 0;
      i += utf8::decode(run.text, i, code);
      total += columns_of(code);
    }
  });
  return total;
}

std::size_t showable_run(std::string_view text, std::size_t pos, std::size_t& marker_size) {
  const std::size_t start = pos;
  while (pos < text.size()) {
    char32_t code = 0;
    const std::size_t n = utf8::decode(text, pos, code);
    if (n == 0 || unshowable(code)) {
      // The marker is reported only at the run's start; met later, it ends the run and the next
      // call starts on it.
      if (pos == start) marker_size = n == 0 ? 1 : n;
      break;
    }
    pos += n;
  }
  return pos - start;
}

}  // namespace korvanel::screen_text
