#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "data_file.h"
#include "record_pages.h"
#include "value_walk.h"

// The next record, from a given one on, that holds a value in a range in one field or in
// any: a walk through the file a step at a time. Values are compared as numbers, so 1.50
// finds 1.5 and 0 finds -0.
namespace korvanel {

struct FindQuery {
  static constexpr double kNoLimit = std::numeric_limits<double>::infinity();
  double low = -kNoLimit;  // both ends included
  double high = kNoLimit;
  int field = 0;  // from 1; 0 for any field

  bool holds(double value) const { return low <= value && value <= high; }
};

class RecordFinder {
 public:
  RecordFinder(DataReader& data, RecordPages& pages, const FindQuery& query,
               std::int64_t first_record);

  // Reads on through at most `budget` values; true once a record is found, the values
  // end, or one cannot be read.
  bool step(std::int64_t budget);
  std::optional<std::int64_t> found() const { return found_; }
  // The walk met a value that cannot be read before it found a record.
  bool stopped_unreadable() const { return walk_.state() == ValueWalk::State::Unreadable; }
  off_t offset() const { return walk_.offset(); }

 private:
  ValueWalk walk_;
  FindQuery query_;
  std::int64_t first_record_;
  std::optional<std::int64_t> found_;
};

}  // namespace korvanel
