#include "shape_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_chart.h"
#include "value_histogram.h"

namespace korvanel {
namespace {

using Rows = std::vector<std::string>;

TEST(ShapeDrawing, ChartColumnsToCells) {
  const std::vector<LevelRange> plain = {{0, 0}, {1, 2}, {0, 0, true}, {0, 2}};
  EXPECT_EQ(draw_ranges(plain, 3, Glyphs::Plain), (Rows{" | |", " | |", "-  |"}));

  // Two columns to a Braille cell, four levels to a row: a dot at the bottom, one at
  // the top, a run across the rows, an empty column, a column from bottom to top.
  const std::vector<LevelRange> fine = {{0, 0}, {7, 7}, {2, 5}, {0, 0, true}, {0, 7}};
  EXPECT_EQ(draw_ranges(fine, 2, Glyphs::Fine), (Rows{"⠈⡄⡇", "⡀⠃⡇"}));
}

TEST(ShapeDrawing, HistogramBarsToCells) {
  EXPECT_EQ(draw_bars({0, 1, 2, 3, 4}, 2, Glyphs::Plain), (Rows{"   _#", " _###"}));
  EXPECT_EQ(draw_bars({0, 1, 8, 9, 16, 12}, 2, Glyphs::Fine), (Rows{"   ▁█▄", " ▁████"}));
}

TEST(ShapeDrawing, ScalesAndHeights) {
  const struct {
    double value, low, high;
    int levels, level;
  } levels[] = {
      {5, 0, 10, 10, 5},
      {0, 0, 10, 10, 0},
      {10, 0, 10, 10, 9},
      {3, 3, 3, 16, 8},
      {-1e308, -1e308, 1e308, 16, 0},
      {1e308, -1e308, 1e308, 16, 15},
      {0, -1e308, 1e308, 16, 8},
  };
  for (const auto& row : levels) {
    EXPECT_EQ(level_of(row.value, row.low, row.high, row.levels), row.level) << row.value;
    EXPECT_EQ(ValueHistogram::bin_of(row.value, row.low, row.high, row.levels),
              row.high > row.low ? row.level : 0);
  }
  // One value among ten million still stands a level high.
  EXPECT_EQ(bar_height(1, 10'000'000, 128), 1);
  EXPECT_EQ(bar_height(0, 5, 128), 0);
  EXPECT_EQ(bar_height(5, 5, 128), 128);
  EXPECT_EQ(bar_height(1, 2, 16), 8);
}

TEST(RecordChart, ASpikeAmongManyRecordsStaysInItsColumn) {
  constexpr std::int64_t kRecords = 100'000;
  constexpr std::int64_t kSpike = 77'776;  // from 0
  RecordChart chart(2);
  for (std::int64_t r = 0; r < kRecords; ++r) {
    chart.add(0, r, r == kSpike ? 1e6 : 0.5);
    chart.add(1, r, static_cast<double>(r));
  }
  for (int width : {68, 136}) {
    SCOPED_TRACE(width);
    const auto columns = chart.columns(0, kRecords, width);
    const auto count = static_cast<std::int64_t>(columns.columns.size());
    EXPECT_LE(count, width);
    EXPECT_GE(count * 8, width * 7);
    EXPECT_LT((count - 1) * columns.records_each, kRecords);
    EXPECT_GE(count * columns.records_each, kRecords);
    for (std::int64_t c = 0; c < count; ++c) {
      const auto& column = columns.columns[static_cast<std::size_t>(c)];
      EXPECT_EQ(column.low, 0.5) << c;
      EXPECT_EQ(column.high, c == kSpike / columns.records_each ? 1e6 : 0.5) << c;
    }
    // The other field's values are its own: each column runs over its records.
    const auto second = chart.columns(1, kRecords, width);
    EXPECT_EQ(second.columns.front().low, 0);
    EXPECT_EQ(second.columns.front().high, static_cast<double>(second.records_each - 1));
    EXPECT_EQ(second.columns.back().high, static_cast<double>(kRecords - 1));
  }
  // Fewer records than columns: one record a column.
  RecordChart few(1);
  for (std::int64_t r = 0; r < 5; ++r) few.add(0, r, static_cast<double>(r));
  const auto columns = few.columns(0, 5, 68);
  EXPECT_EQ(columns.columns.size(), 5u);
  EXPECT_EQ(columns.records_each, 1);
  EXPECT_EQ(columns.columns[3].low, 3);
}

}  // namespace
}  // namespace korvanel
