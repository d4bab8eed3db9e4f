#pragma once

#include <string>
#include <string_view>

namespace korvanel::utf8 {

// Number of characters (code points) in a UTF-8 text.
inline int length(std::string_view text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Removes the last character of a UTF-8 text.
inline void pop_back(std::string& text) {
  while (!text.empty()) {
    const unsigned char c = text.back();
    text.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace korvanel::utf8
