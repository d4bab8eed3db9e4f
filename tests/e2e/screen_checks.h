#pragma once

#include <string>
#include <string_view>

#include "terminal.h"

// Checks on what a terminal shows that several end-to-end tests share.
namespace korvanel::e2e {

// A row as the terminal shows it: the text, then blanks to the 80th column.
inline std::string padded(std::string_view text) {
  std::string row(text);
  row.resize(80, ' ');
  return row;
}

// The cells of a rectangle that are not in the given colours, described; empty when all are.
inline std::string cells_not_in(Terminal& t, int foreground, int background, int top,
                                int bottom, int left = 1, int right = 80) {
  std::string wrong;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const Cell cell = t.cell(r, c);
      if (cell.foreground != foreground || cell.background != background || cell.bold) {
        wrong += "(" + std::to_string(r) + "," + std::to_string(c) + ") '" + cell.text + "' " +
                 std::to_string(cell.foreground) + " on " + std::to_string(cell.background) +
                 (cell.bold ? " bold" : "") + "\n";
        if (wrong.size() > 400) return wrong + "...";
      }
    }
  }
  return wrong;
}

}  // namespace korvanel::e2e
