/*
 * Holds each field's kBins ranges in one vector, with field f's bins starting at f * kBins. add
 * fills them and calls squeeze once a record lands past the last bin. columns merges runs of bins
 * into the columns a chart draws.
 */
#include "record_chart.h"

#include <algorithm>
#include <limits>

namespace korvanel {
namespace {

// Low stands above high, so merging this into any range leaves that range as it was.
constexpr RecordChart::Range kEmpty{std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity()};

RecordChart::Range merged(RecordChart::Range a, RecordChart::Range b) {
  return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

}  // namespace

RecordChart::RecordChart(int fields)
    : fields_(fields), bins_(static_cast<std::size_t>(fields * kBins), kEmpty) {}

void RecordChart::squeeze() {
  for (int f = 0; f < fields_; ++f) {
    Range* bins = &bins_[static_cast<std::size_t>(f * kBins)];
    // Bin i takes bins 2i and 2i+1, which lie at or after i, so each pair is read before it is
    // written over.
    for (std::int64_t i = 0; i < kBins / 2; ++i) bins[i] = merged(bins[2 * i], bins[2 * i + 1]);
    std::fill(bins + kBins / 2, bins + kBins, kEmpty);
  }
  ++shift_;
}

RecordChart::Columns RecordChart::columns(int field, std::int64_t records, int width) const {
  Columns out;
  const std::int64_t per_bin = std::int64_t{1} << shift_;
  const std::int64_t used = (records + per_bin - 1) / per_bin;
  if (used == 0 || width <= 0) return out;
  // Example: 1000 records at one to a bin and a width of 136 give bins_each = 8, so there are 125
  // columns of 8 records each.
  const std::int64_t bins_each = (used + width - 1) / width;
  out.records_each = bins_each * per_bin;
  const Range* bins = &bins_[static_cast<std::size_t>(field * kBins)];
  for (std::int64_t first = 0; first < used; first += bins_each) {
    Range column = kEmpty;
    for (std::int64_t b = first; b < std::min(used, first + bins_each); ++b) {
      column = merged(column, bins[b]);
    }
    out.columns.push_back(column);
  }
  return out;
}

}  // namespace korvanel
