/*
 * Lays out a chart or a histogram of one field. At the top are the path and a title; below them
 * are sixteen plot rows behind a vertical axis, then an axis line with labels, and finally a note
 * on what a column stands for. Both screens scale by the field's smallest and largest value from
 * the survey's figures. The chart reads the survey's record chart and the histogram reads a
 * ValueHistogram's counts. The drawers in shape_drawing build the plot rows, and this file places
 * them and the texts around them.
 */
#include "shape_screen.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "number_format.h"
#include "view_layout.h"

namespace korvanel {
namespace {

using view_layout::right_aligned;

constexpr int kTitleRow = 3;
constexpr int kPlotTop = 4;
constexpr int kPlotRows = 16;
constexpr int kAxisRow = kPlotTop + kPlotRows;
constexpr int kLabelRow = kAxisRow + 1;
constexpr int kNoteRow = kLabelRow + 1;
constexpr int kScaleWidth = 10;     // the value scale's texts, right-aligned
constexpr int kSentenceWidth = 25;  // a value in a sentence: the longest text there is
constexpr int kAxisColumn = kScaleWidth + 2;
constexpr int kPlotColumn = kAxisColumn + 1;
// The plot starts at column 13, so its 68 cells end at column 80, which this requires to be the
// screen's last column.
static_assert(kPlotColumn + kPlotCells - 1 == kScreenColumns);

constexpr std::string_view kField = "Field ";
constexpr std::string_view kChartTitle =
    " over the records: each column from its smallest value to its largest";
constexpr std::string_view kHistogramTitle = ": how many values lie in each range";
constexpr std::string_view kNoValues = "The field holds no values.";
constexpr std::string_view kEachColumn = "Each column stands for ";
constexpr std::string_view kEachDotColumn = "Each column of dots stands for ";
constexpr std::string_view kRecords = " records";
constexpr std::string_view kOneRecord = "one record";
constexpr std::string_view kEachRange = "Each column counts the values in a range ";
constexpr std::string_view kWide = " wide";
constexpr std::string_view kAllEqual1 = "All ";
constexpr std::string_view kAllEqual2 = " values are ";

// A value's text with no blank before it, to stand in a sentence or from a column.
std::string bare_value(double value, int width) {
  std::string text = value_text_within(value, width);
  // Drops any leading blanks. On an all-blank text, find_first_not_of gives npos and erase clears
  // the whole text.
  return text.erase(0, text.find_first_not_of(' '));
}

void draw_frame(Console& console, const std::string& path, int field, std::string_view title) {
  view_layout::draw_path(console, path);
  // Fields are shown counting from 1.
  console.print_at(kTitleRow, 1,
                   std::string(kField) + std::to_string(field + 1) + std::string(title));
}

void draw_plot(Console& console, const std::vector<std::string>& rows) {
  for (int r = 0; r < kPlotRows; ++r) {
    console.print_at(kPlotTop + r, kAxisColumn, "|");
    console.print(rows[static_cast<std::size_t>(r)]);
  }
  // The corner sits under the axis bar, followed by a line as wide as the plot.
  console.print_at(kAxisRow, kAxisColumn, "+" + std::string(kPlotCells, '-'));
}

void scale_label(Console& console, int row, const std::string& text) {
  console.print_at(row, 1, right_aligned(text, kScaleWidth));
}

// The texts under the first and the last cell drawn, the last kept clear of the first.
void axis_labels(Console& console, const std::string& first, const std::string& last, int cells) {
  console.print_at(kLabelRow, kPlotColumn, first);
  const int first_end = kPlotColumn + utf8::length(first);
  const int length = utf8::length(last);
  // The last text ends under the last cell, but starts at least two columns after the first text
  // ends, and it is dropped if that pushes it off the screen. Example: '1' ends at column 14, so a
  // six-character last label under 68 cells starts at column 75.
  const int start = std::max(first_end + 2, kPlotColumn + cells - length);
  if (start + length - 1 <= kScreenColumns) console.print_at(kLabelRow, start, last);
}

}  // namespace

void draw_chart(Console& console, const std::string& path, const FileSurvey& survey, int field,
                Glyphs glyphs) {
  draw_frame(console, path, field, kChartTitle);
  const FieldFigures& figures = survey.figures(field);
  if (figures.count() == 0) {
    // A field with no values gets only this line across the middle of the plot.
    console.print_at(kPlotTop + kPlotRows / 2, kPlotColumn, kNoValues);
    return;
  }
  const ChartGrain grain = chart_grain(glyphs);
  // 16 rows of 4 levels make 64 levels with Fine glyphs; with Plain glyphs there are 16.
  const int levels = kPlotRows * grain.levels_per_row;
  const double low = figures.smallest();
  const double high = figures.largest();
  // Asks for 136 columns of values with Fine glyphs, two to a cell, and 68 with Plain. These cover
  // the records the survey has read so far.
  const auto columns =
      survey.chart().columns(field, survey.records(), kPlotCells * grain.columns_per_cell);
  std::vector<LevelRange> ranges;
  for (const auto& column : columns.columns) {
    if (column.empty()) {
      ranges.push_back({0, 0, true});
    } else {
      ranges.push_back(
          {level_of(column.low, low, high, levels), level_of(column.high, low, high, levels)});
    }
  }
  // The cells actually used can be fewer than the plot's 68 when there are few records.
  const int cells =
      (static_cast<int>(ranges.size()) + grain.columns_per_cell - 1) / grain.columns_per_cell;
  draw_plot(console, draw_ranges(ranges, kPlotRows, glyphs));
  // Without a spread, every column stands on the middle level, so a single label marks that
  // level's row.
  if (high > low) {
    scale_label(console, kPlotTop, value_text_within(high, kScaleWidth));
    scale_label(console, kPlotTop + kPlotRows - 1, value_text_within(low, kScaleWidth));
  } else {
    // Example: 64 levels put level 32 in row 16 - 1 - 8 = 7 from the top; 16 Plain levels give the
    // same row.
    const int row = kPlotRows - 1 - (levels / 2) / grain.levels_per_row;
    scale_label(console, kPlotTop + row, value_text_within(low, kScaleWidth));
  }
  // Record 1 stands at the left and the record count under the last cell used.
  axis_labels(console, "1", grouped(survey.records()), cells);
  std::string note(glyphs == Glyphs::Fine ? kEachDotColumn : kEachColumn);
  // records_each is how many records one column of values stands for; with Fine glyphs that column
  // is half a cell.
  note += columns.records_each == 1 ? std::string(kOneRecord)
                                    : grouped(columns.records_each) + std::string(kRecords);
  console.print_at(kNoteRow, 1, note);
}

void draw_histogram(Console& console, const std::string& path, const FileSurvey& survey,
                    const ValueHistogram& histogram, int field, Glyphs glyphs) {
  draw_frame(console, path, field, kHistogramTitle);
  const FieldFigures& figures = survey.figures(field);
  const auto& counts = histogram.counts(field);
  // A field the histogram gave no bins, because it had no values, ends here too.
  if (figures.count() == 0 || counts.empty()) {
    console.print_at(kPlotTop + kPlotRows / 2, kPlotColumn, kNoValues);
    return;
  }
  // 16 rows of 8 eighths make 128 levels with Fine glyphs; with Plain glyphs there are 32.
  const int levels = kPlotRows * bar_levels_per_row(glyphs);
  // The tallest bar fills the plot. The scale shows its count at the top and 0 on the axis row.
  const std::int64_t largest = *std::max_element(counts.begin(), counts.end());
  std::vector<int> heights;
  for (std::int64_t count : counts) heights.push_back(bar_height(count, largest, levels));
  const int cells = static_cast<int>(heights.size());
  draw_plot(console, draw_bars(heights, kPlotRows, glyphs));
  scale_label(console, kPlotTop, grouped(largest));
  scale_label(console, kAxisRow, "0");
  const double low = figures.smallest();
  const double high = figures.largest();
  axis_labels(console, bare_value(low, kScaleWidth), bare_value(high, kScaleWidth), cells);
  // The histogram gives a single bin only when smallest equals largest, so a sentence names that
  // value instead of a bin width.
  if (counts.size() == 1) {
    console.print_at(kNoteRow, 1,
                     std::string(kAllEqual1) + grouped(figures.count()) + std::string(kAllEqual2) +
                         bare_value(low, kSentenceWidth));
    return;
  }
  const double bins = static_cast<double>(counts.size());
  // Each bin's width: the span from smallest to largest split evenly.
  double width = (high - low) / bins;
  if (std::isinf(width)) {  // high - low beyond the largest double
    // Dividing before converting brings the width back into range: 2e308 over 68 bins is about
    // 2.9e306.
    width = static_cast<double>((static_cast<long double>(high) - low) / bins);
  }
  console.print_at(
      kNoteRow, 1,
      std::string(kEachRange) + bare_value(width, kSentenceWidth) + std::string(kWide));
}

}  // namespace korvanel
