#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "data_file.h"
#include "file_survey.h"
#include "record_pages.h"
#include "value_walk.h"

// How many of each field's values fall in each of a number of equal ranges (bins) from
// its smallest value to its largest, as the survey found them: a second walk through
// the file, a step at a time. A field whose values are all equal has one bin.
namespace korvanel {

class ValueHistogram {
 public:
  // After the survey is done.
  ValueHistogram(DataReader& data, RecordPages& pages, const FileSurvey& survey, int bins);

  bool step(std::int64_t budget);
  bool done() const {
    return walk_.state() != ValueWalk::State::Going || walk_.next_index() >= values_;
  }
  off_t offset() const { return walk_.offset(); }

  // `field` counts from 0; empty when the field holds no value.
  const std::vector<std::int64_t>& counts(int field) const {
    return counts_[static_cast<std::size_t>(field)];
  }
  // The bin a value falls in, from `low` to `high` in `bins` bins.
  static int bin_of(double value, double low, double high, int bins);

 private:
  ValueWalk walk_;
  std::int64_t values_;  // as many as the survey read
  int fields_;
  std::array<double, kMaxFieldsPerRecord> low_{};
  std::array<double, kMaxFieldsPerRecord> high_{};
  std::array<std::vector<std::int64_t>, kMaxFieldsPerRecord> counts_;
};

}  // namespace korvanel
