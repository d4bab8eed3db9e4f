#pragma once

#include <cstdint>
#include <vector>

// The smallest and largest value of each field over runs of records, gathered in one
// pass before the number of records is known. A bin holds a run of records whose length
// is a power of two; when the records outgrow the bins, neighbouring bins are merged in
// pairs and the runs double. Memory stays a few thousand bins, however long the file,
// and a single value far from the rest still stands as its bin's smallest or largest.
namespace korvanel {

class RecordChart {
 public:
  static constexpr std::int64_t kBins = 2048;

  explicit RecordChart(int fields);

  // `record` counts from 0.
  void add(int field, std::int64_t record, double value) {
    std::int64_t bin = record >> shift_;
    if (bin >= kBins) {
      squeeze();
      bin = record >> shift_;
    }
    Range& range = bins_[static_cast<std::size_t>(field * kBins + bin)];
    if (value < range.low) range.low = value;
    if (value > range.high) range.high = value;
  }

  struct Range {
    double low;
    double high;
    bool empty() const { return low > high; }
  };
  struct Columns {
    std::vector<Range> columns;     // an empty range where the field has no value
    std::int64_t records_each = 0;  // the last column may hold fewer
  };
  // The field over the first `records` records in at most `width` columns, each of the
  // same number of records (so the columns fill between seven eighths of the width and
  // all of it once the records outnumber the columns eight times over).
  Columns columns(int field, std::int64_t records, int width) const;

 private:
  void squeeze();

  int fields_;
  int shift_ = 0;  // each bin holds 2^shift_ records
  std::vector<Range> bins_;
};

}  // namespace korvanel
