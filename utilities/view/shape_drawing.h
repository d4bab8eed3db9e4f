#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The cells of a chart and of a histogram, worked out apart from any screen. Fine glyphs
// are Unicode's Braille patterns (a chart cell holds two columns of four dots) and its
// eighth blocks (a histogram cell holds a bar to an eighth of its height); plain glyphs
// are ASCII, for terminals and locales that cannot show those.
namespace korvanel {

enum class Glyphs { Plain, Fine };

// How finely a chart's cells divide: columns of values a cell holds, levels a row holds.
struct ChartGrain {
  int columns_per_cell;
  int levels_per_row;
};
ChartGrain chart_grain(Glyphs glyphs);
// Levels a row of histogram bars holds.
int bar_levels_per_row(Glyphs glyphs);

// The level of a value on a scale of `levels` levels from `low` (level 0) to `high`
// (the top level); the middle when all values are equal.
int level_of(double value, double low, double high, int levels);
// The height of a bar, in levels, for `count` out of a largest count: at least one level
// for any count above 0, so that a single value among millions still shows.
int bar_height(std::int64_t count, std::int64_t largest, int levels);

// A column of the chart: the levels from `low` to `high`, or nothing where it is empty.
struct LevelRange {
  int low;
  int high;
  bool empty = false;
};

// The chart's rows, top first, each a string of as many cells as the columns need.
std::vector<std::string> draw_ranges(const std::vector<LevelRange>& columns, int rows,
                                     Glyphs glyphs);
// The histogram's rows, top first, a cell for each bar; heights in levels.
std::vector<std::string> draw_bars(const std::vector<int>& heights, int rows, Glyphs glyphs);

}  // namespace korvanel
