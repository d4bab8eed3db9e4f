#include "field_figures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "number_format.h"

namespace korvanel {
namespace {

// The figures worked out the plain way: every value kept, two passes, in quadruple
// precision (113-bit mantissa, an exponent far beyond a double's), so that each sum
// here is exact or within a hair of it.
struct Reference {
  std::int64_t count = 0;
  double smallest = 0, largest = 0;
  std::int64_t smallest_record = 0, largest_record = 0;
  __float128 sum = 0;
  __float128 mean = 0;
  __float128 variance = 0;  // divided by count - 1
};

Reference reference(const std::vector<double>& values) {
  Reference r;
  r.count = static_cast<std::int64_t>(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto record = static_cast<std::int64_t>(i) + 1;
    if (i == 0 || values[i] < r.smallest) r.smallest = values[i], r.smallest_record = record;
    if (i == 0 || values[i] > r.largest) r.largest = values[i], r.largest_record = record;
    r.sum += values[i];
  }
  r.mean = r.sum / r.count;
  for (double v : values) r.variance += (v - r.mean) * (v - r.mean);
  if (r.count > 1) r.variance /= r.count - 1;
  return r;
}

bool beyond_double(__float128 value) { return value > DBL_MAX || value < -DBL_MAX; }

// 1e9 and a little noise: the sum of squares less the square of the sum would keep none
// of the spread.
std::vector<double> large_with_small_spread() {
  std::mt19937_64 random(7);
  std::vector<double> values;
  for (int i = 0; i < 1000; ++i) values.push_back(1e9 + static_cast<double>(random() % 1000) / 1e4);
  return values;
}

std::vector<double> mixed(int count) {
  std::mt19937_64 random(11);
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    const double magnitude = std::ldexp(1.0, static_cast<int>(random() % 200) - 100);
    values.push_back((random() % 2 ? -1 : 1) * magnitude * static_cast<double>(random() % 99991));
  }
  return values;
}

TEST(FieldFigures, AgreeWithAPlainReferenceOverAwkwardFiles) {
  const struct {
    const char* what;
    std::vector<double> values;
  } table[] = {
      {"one value", {42.5}},
      {"all equal", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}},
      {"tenths, whose plain sum is not 1", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}},
      {"huge and tiny", {1e20, 1, -1e20, 4.9e-324, 3.5, 1e-300}},
      {"negatives", {-3, -1.5, -1e6, -0.25, -7}},
      {"-0 alone", {-0.0}},
      {"-0 and 0", {-0.0, 0.0, -0.0}},
      {"the first smallest and largest are named", {2, 1, 3, 1, 3, 2}},
      {"1e9 and small noise", large_with_small_spread()},
      {"sum beyond the largest double", {1e308, 1e308, 1e308}},
      {"sum below the most negative double", {-1.7e308, -1.7e308}},
      {"spread of the largest magnitudes", {1e308, -1e308, 1e308, -1e308}},
      {"mixed magnitudes", mixed(5000)},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    FieldFigures figures;
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      figures.add(row.values[i], static_cast<std::int64_t>(i) + 1);
    }
    const Reference r = reference(row.values);
    EXPECT_EQ(figures.count(), r.count);
    EXPECT_EQ(format_value(figures.smallest()), format_value(r.smallest));
    EXPECT_EQ(figures.smallest_record(), r.smallest_record);
    EXPECT_EQ(format_value(figures.largest()), format_value(r.largest));
    EXPECT_EQ(figures.largest_record(), r.largest_record);

    // The sum and the mean to the last digit the number format shows: the double
    // nearest the exact result, or that the sum has none.
    const auto sum = figures.sum();
    EXPECT_EQ(sum.too_large, beyond_double(r.sum));
    if (!sum.too_large) {
      EXPECT_EQ(format_value(sum.value), format_value(static_cast<double>(r.sum)));
    }
    const auto mean = figures.mean();
    ASSERT_FALSE(mean.too_large);
    EXPECT_EQ(format_value(mean.value), format_value(static_cast<double>(r.mean)));

    const auto deviation = figures.standard_deviation();
    ASSERT_EQ(deviation.has_value(), r.count > 1);
    if (!deviation) continue;
    const double expected = std::sqrt(static_cast<long double>(r.variance));
    EXPECT_EQ(deviation->too_large, expected > DBL_MAX);
    if (!deviation->too_large) {
      EXPECT_NEAR(deviation->value, expected, expected * 4 * DBL_EPSILON);
    }
  }
}

}  // namespace
}  // namespace korvanel
