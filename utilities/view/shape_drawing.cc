/*
 * Turns level ranges and bar heights into rows of text, top row first. Each row covers a band of
 * levels, and each cell shows which levels of its columns fall in that band. level_of and
 * bar_height map values and counts onto those levels. chart_grain and bar_levels_per_row give, for
 * each glyph set, how many levels a row holds and how many columns a cell holds.
 */
#include "shape_drawing.h"

#include <algorithm>

namespace korvanel {
namespace {

// The dots of a Braille cell from the bottom up, left column then right.
constexpr unsigned kLeftDots[4] = {0x40, 0x04, 0x02, 0x01};
constexpr unsigned kRightDots[4] = {0x80, 0x20, 0x10, 0x08};
constexpr char32_t kBraille = 0x2800;
constexpr char32_t kLowerEighth = 0x2580;  // + n: the lower n eighths, 8 the full block

// The top bits of code go into the lead byte, and the next six bits and the last six bits go into
// the two continuation bytes.
std::string utf8_of(char32_t code) {
  // The characters here are all three bytes long.
  return {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
          static_cast<char>(0x80 | (code & 0x3F))};
}

}  // namespace

ChartGrain chart_grain(Glyphs glyphs) {
  return glyphs == Glyphs::Fine ? ChartGrain{2, 4} : ChartGrain{1, 1};
}

int bar_levels_per_row(Glyphs glyphs) { return glyphs == Glyphs::Fine ? 8 : 2; }

int level_of(double value, double low, double high, int levels) {
  // Equal bounds, or a NaN bound that makes the comparison false, give the middle level.
  if (!(high > low)) return levels / 2;
  // In extended precision: high - low may be beyond the largest double.
  const long double share =
      (static_cast<long double>(value) - low) / (static_cast<long double>(high) - low);
  // Example: 7.5 on 0 to 10 with 64 levels gives level 48. The value equal to high gives 64, which
  // is clamped to the top level, 63.
  return std::clamp(static_cast<int>(share * levels), 0, levels - 1);
}

int bar_height(std::int64_t count, std::int64_t largest, int levels) {
  if (count <= 0 || largest <= 0) return 0;
  const long double share = static_cast<long double>(count) / static_cast<long double>(largest);
  // Rounds to the nearest level: 3 out of 10 over 128 levels is 38.4, so 38. A tiny share that
  // would round to 0 is raised to 1.
  return std::clamp(static_cast<int>(share * levels + 0.5L), 1, levels);
}

std::vector<std::string> draw_ranges(const std::vector<LevelRange>& columns, int rows,
                                     Glyphs glyphs) {
  const ChartGrain grain = chart_grain(glyphs);
  // With Fine glyphs a cell holds two columns, so 136 columns fill 68 cells. An odd count leaves
  // the right half of the last cell blank.
  const int cells =
      (static_cast<int>(columns.size()) + grain.columns_per_cell - 1) / grain.columns_per_cell;
  std::vector<std::string> out(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    // Example: 16 rows of 4 levels put levels 60 to 63 in the top row and levels 0 to 3 in the
    // bottom row.
    const int bottom = (rows - 1 - row) * grain.levels_per_row;  // the row's lowest level
    const int top = bottom + grain.levels_per_row - 1;
    std::string& text = out[static_cast<std::size_t>(row)];
    for (int cell = 0; cell < cells; ++cell) {
      if (glyphs == Glyphs::Plain) {
        const LevelRange& c = columns[static_cast<std::size_t>(cell)];
        // Plain glyphs take one column a cell. A column shows in a row when its range overlaps the
        // row's levels: a dash when the whole column is a single level, a bar otherwise.
        const bool in = !c.empty && c.low <= top && c.high >= bottom;
        text += !in ? ' ' : c.low == c.high ? '-' : '|';
        continue;
      }
      unsigned dots = 0;
      for (int side = 0; side < 2; ++side) {
        const std::size_t i = static_cast<std::size_t>(cell * 2 + side);
        if (i >= columns.size() || columns[i].empty) continue;
        // Only the part of the column's range inside this row is dotted, and level - bottom picks
        // each dot counting from the bottom.
        const int from = std::max(columns[i].low, bottom);
        const int to = std::min(columns[i].high, top);
        for (int level = from; level <= to; ++level) {
          dots |= (side == 0 ? kLeftDots : kRightDots)[level - bottom];
        }
      }
      // A cell with no dots is printed as a space instead of the blank Braille pattern.
      text += dots == 0 ? std::string(" ") : utf8_of(kBraille + dots);
    }
  }
  return out;
}

std::vector<std::string> draw_bars(const std::vector<int>& heights, int rows, Glyphs glyphs) {
  const int per_row = bar_levels_per_row(glyphs);
  std::vector<std::string> out(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    // Example: 16 rows of 8 levels and a bar 20 levels high. From the bottom up, the rows get 8, 8
    // and 4 levels, and the rows above get none.
    const int below = (rows - 1 - row) * per_row;  // levels under the row
    std::string& text = out[static_cast<std::size_t>(row)];
    for (int height : heights) {
      const int in_row = std::clamp(height - below, 0, per_row);
      if (in_row == 0) {
        text += ' ';
      } else if (glyphs == Glyphs::Plain) {
        // Plain glyphs give two levels a row: '#' fills the row, and '_' stands for its lower
        // half.
        text += in_row == per_row ? '#' : '_';
      } else {
        // in_row, from 1 to 8, picks the lower block of that many eighths.
        text += utf8_of(kLowerEighth + static_cast<char32_t>(in_row));
      }
    }
  }
  return out;
}

}  // namespace korvanel
