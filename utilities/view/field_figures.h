#pragma once

#include <cstdint>
#include <optional>

// The figures of one field, gathered a value at a time in one pass: how many values, the
// smallest and the largest with the first record that holds each, the sum, the mean and
// the standard deviation.
//
// The sums are kept in extended precision (64-bit mantissa, an exponent range far beyond
// a double's), the sum compensated as well (Knuth's two-sum), so the sum and the mean come
// out as the double nearest the exact result, and a sum beyond the largest double is
// known for what it is rather than infinity. The spread is Welford's running mean and sum
// of squared deviations, of the values less the first: no precision lost on values like
// 1e9 plus a little noise, as the sum of squares less the square of the sum would.
namespace korvanel {

class FieldFigures {
 public:
  void add(double value, std::int64_t record) {
    ++count_;
    if (count_ == 1 || value < smallest_) {
      smallest_ = value;
      smallest_record_ = record;
    }
    if (count_ == 1 || value > largest_) {
      largest_ = value;
      largest_record_ = record;
    }
    const long double x = value;
    const long double sum = sum_ + x;
    const long double x_part = sum - sum_;
    compensation_ += (sum_ - (sum - x_part)) + (x - x_part);
    sum_ = sum;
    // The deviations from the first value, exact for values of its magnitude: the
    // running mean then stays near 0, where its rounding is finer than any spread.
    if (count_ == 1) shift_ = x;
    const long double y = x - shift_;
    const long double delta = y - mean_;
    // A double's reciprocal, worked out beside the running sums rather than in their
    // way: its rounding touches the mean's step, never the values.
    mean_ += delta * (1.0 / static_cast<double>(count_));
    squares_ += delta * (y - mean_);
  }

  std::int64_t count() const { return count_; }
  // With count() > 0: the smallest and largest values and the first record of each.
  double smallest() const { return smallest_; }
  std::int64_t smallest_record() const { return smallest_record_; }
  double largest() const { return largest_; }
  std::int64_t largest_record() const { return largest_record_; }

  // A figure, or that it is beyond the largest double (either sign).
  struct Figure {
    double value;
    bool too_large;
  };
  Figure sum() const;
  // With count() > 0.
  Figure mean() const;
  // The sample standard deviation (divided by count - 1): with count() > 1.
  std::optional<Figure> standard_deviation() const;

 private:
  long double total() const { return compensation_ == 0 ? sum_ : sum_ + compensation_; }

  std::int64_t count_ = 0;
  double smallest_ = 0;
  double largest_ = 0;
  std::int64_t smallest_record_ = 0;
  std::int64_t largest_record_ = 0;
  long double sum_ = 0;
  long double compensation_ = 0;
  long double shift_ = 0;
  long double mean_ = 0;  // of the deviations from shift_
  long double squares_ = 0;
};

}  // namespace korvanel
