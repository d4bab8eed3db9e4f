#pragma once

#include <string>

namespace korvanel::testing {

// The cells of a rectangle (rows top to bottom, columns left to right, from 1) that are
// not as they should be: `wrong(row, column)` describes such a cell and gives nothing for
// one that is. Listed as "(row,column) description", cut short after a few; empty when
// every cell is right. The screen checks of the in-memory console and of the terminal
// are both made with it.
template <typename Wrong>
std::string cells_where(int top, int bottom, int left, int right, Wrong wrong) {
  std::string listed;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const std::string why = wrong(r, c);
      if (why.empty()) continue;
      listed += "(" + std::to_string(r) + "," + std::to_string(c) + ") " + why + "\n";
      if (listed.size() > 400) return listed + "...";
    }
  }
  return listed;
}

}  // namespace korvanel::testing
