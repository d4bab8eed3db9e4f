#pragma once

#include <string>
#include <string_view>

#include "cells_where.h"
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
inline std::string cells_not_in(Terminal& t, int foreground, int background, int top, int bottom,
                                int left = 1, int right = 80) {
  return testing::cells_where(top, bottom, left, right, [&](int r, int c) -> std::string {
    const Cell cell = t.cell(r, c);
    if (cell.foreground == foreground && cell.background == background && !cell.bold) return "";
    return "'" + cell.text + "' " + std::to_string(cell.foreground) + " on " +
           std::to_string(cell.background) + (cell.bold ? " bold" : "");
  });
}

}  // namespace korvanel::e2e
