#pragma once

#include <string>

#include "console.h"
#include "file_survey.h"
#include "shape_drawing.h"
#include "value_histogram.h"

// A field's shape under the file's path: its chart over the records (each column the
// smallest to the largest value of its share of records, the value scale on the left and
// the first and last record numbers under it), or the histogram of its values. Rows 1 to
// 22; the status and help rows are the caller's.
namespace korvanel {

inline constexpr int kPlotCells = 68;

// `field` counts from 0.
void draw_chart(Console& console, const std::string& path, const FileSurvey& survey, int field,
                Glyphs glyphs);
void draw_histogram(Console& console, const std::string& path, const FileSurvey& survey,
                    const ValueHistogram& histogram, int field, Glyphs glyphs);

}  // namespace korvanel
