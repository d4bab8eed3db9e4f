/*
 * Counts each field's values into equal-width bins between the smallest and largest values the
 * survey found. The counting is a second walk from page 0 that reads no more values than the
 * survey counted.
 */
#include "value_histogram.h"

#include <algorithm>

namespace korvanel {

ValueHistogram::ValueHistogram(DataReader& data, RecordPages& pages, const FileSurvey& survey,
                               int bins)
    : walk_(data, pages, 0), values_(survey.values()), fields_(pages.fields()) {
  for (int f = 0; f < fields_; ++f) {
    const FieldFigures& figures = survey.figures(f);
    if (figures.count() == 0) continue;
    const auto i = static_cast<std::size_t>(f);
    low_[i] = figures.smallest();
    high_[i] = figures.largest();
    // A field whose values are all equal gets one bin, and a field with no values keeps an empty
    // counts vector.
    counts_[i].assign(low_[i] == high_[i] ? 1 : static_cast<std::size_t>(bins), 0);
  }
}

int ValueHistogram::bin_of(double value, double low, double high, int bins) {
  // Equal bounds, or a NaN bound, put every value in bin 0.
  if (!(high > low)) return 0;
  // In extended precision: high - low may be beyond the largest double.
  const long double share =
      (static_cast<long double>(value) - low) / (static_cast<long double>(high) - low);
  // Example: 10 bins on 0 to 5 put 2.6 at share 0.52, so in bin 5. The largest value lands in bin
  // 10, which is clamped to 9.
  return std::clamp(static_cast<int>(share * bins), 0, bins - 1);
}

bool ValueHistogram::step(std::int64_t budget) {
  const bool over = walk_.step(
      std::min(budget, values_ - walk_.next_index()), [&](std::int64_t, int field, double value) {
        const auto i = static_cast<std::size_t>(field);
        auto& counts = counts_[i];
        ++counts[static_cast<std::size_t>(
            bin_of(value, low_[i], high_[i], static_cast<int>(counts.size())))];
        return true;
      });
  return over || done();
}

}  // namespace korvanel
