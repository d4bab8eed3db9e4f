/*
 * Draws the viewer's figures page: a heading row with dashes beneath, then eight labelled rows
 * holding one right-aligned column per field, each row built as a whole string and printed once.
 * Columns share the room right of the labels equally, up to kWidestColumn each. Every value text
 * is held to one character less than its column, leaving a blank between columns. Long counts fall
 * back to ungrouped digits, and sums or means beyond the double range show "overflows".
 */
#include "figures_screen.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "number_format.h"
#include "view_layout.h"

namespace korvanel {
namespace {

using view_layout::right_aligned;

constexpr int kHeadingRow = 4;
constexpr int kFirstRow = 6;
constexpr int kLabelWidth = 19;    // "Standard deviation" and a blank
constexpr int kWidestColumn = 25;  // the longest value text and a blank

constexpr std::string_view kHeading = "Figures";
constexpr std::string_view kFieldHeading = "Field ";
constexpr std::array<std::string_view, 8> kLabels = {
    "Values", "Smallest", "  first in record", "Largest", "  first in record",
    "Sum",    "Mean",     "Standard deviation"};
// A figure beyond the largest number the format can write.
constexpr std::string_view kTooLarge = "overflows";
// The standard deviation of a single value.
constexpr std::string_view kUndefined = "-";

// The grouped form when it fits, else plain digits, which carry no separators and so are shorter.
std::string number_text(std::int64_t number, int width) {
  std::string text = grouped(number);
  return utf8::length(text) > width ? std::to_string(number) : text;
}

std::string figure_text(const FieldFigures::Figure& figure, int width) {
  return figure.too_large ? std::string(kTooLarge) : value_text_within(figure.value, width);
}

}  // namespace

void draw_figures(Console& console, const std::string& path, const FileSurvey& survey, int fields) {
  view_layout::draw_path(console, path);
  // Needs fields > 0. With 2 fields and at least 50 columns right of the labels, each column is 25
  // wide.
  const int width = std::min(kWidestColumn, (kScreenColumns - kLabelWidth) / fields);
  std::string headings(kHeading);
  // Padding the heading to the label width puts each field heading directly above its values.
  headings.resize(kLabelWidth, ' ');
  std::string rules(kHeading.size(), '-');
  rules.resize(kLabelWidth, ' ');
  for (int f = 1; f <= fields; ++f) {
    const std::string heading = std::string(kFieldHeading) + std::to_string(f);
    headings += right_aligned(heading, width);
    // Dashes as long as the heading, aligned beneath it.
    rules += right_aligned(std::string(heading.size(), '-'), width);
  }
  console.print_at(kHeadingRow, 1, headings);
  console.print_at(kHeadingRow + 1, 1, rules);

  // Each row starts as its label padded to kLabelWidth; one column per field is appended below.
  std::array<std::string, kLabels.size()> rows;
  for (std::size_t r = 0; r < kLabels.size(); ++r) {
    rows[r] = kLabels[r];
    rows[r].resize(kLabelWidth, ' ');
  }
  const int text_width = width - 1;
  for (int f = 0; f < fields; ++f) {
    const FieldFigures& figures = survey.figures(f);
    std::array<std::string, kLabels.size()> texts;
    texts[0] = number_text(figures.count(), text_width);
    // A field with no values shows only its count of 0; the other texts stay empty, as they need a
    // value.
    if (figures.count() > 0) {
      texts[1] = value_text_within(figures.smallest(), text_width);
      texts[2] = number_text(figures.smallest_record(), text_width);
      texts[3] = value_text_within(figures.largest(), text_width);
      texts[4] = number_text(figures.largest_record(), text_width);
      texts[5] = figure_text(figures.sum(), text_width);
      texts[6] = figure_text(figures.mean(), text_width);
      const auto deviation = figures.standard_deviation();
      // A single value has no sample deviation, shown as "-".
      texts[7] = deviation ? figure_text(*deviation, text_width) : std::string(kUndefined);
    }
    // Every row gains one column for this field, so all rows stay aligned.
    for (std::size_t r = 0; r < kLabels.size(); ++r) rows[r] += right_aligned(texts[r], width);
  }
  for (std::size_t r = 0; r < kLabels.size(); ++r) {
    console.print_at(kFirstRow + static_cast<int>(r), 1, rows[r]);
  }
}

}  // namespace korvanel
