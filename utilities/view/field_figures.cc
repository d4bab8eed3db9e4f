/*
 * Turns the long double sums kept by FieldFigures into doubles, flagging any result beyond the
 * double range instead of letting it become infinity.
 */
#include "field_figures.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace korvanel {
namespace {

FieldFigures::Figure as_double(long double value) {
  if (std::fabs(value) > static_cast<long double>(DBL_MAX)) return {0, true};
  return {static_cast<double>(value), false};
}

}  // namespace

FieldFigures::Figure FieldFigures::sum() const { return as_double(total()); }

FieldFigures::Figure FieldFigures::mean() const {
  return as_double(total() / static_cast<long double>(count_));
}

std::optional<FieldFigures::Figure> FieldFigures::standard_deviation() const {
  // With one value, count - 1 would be zero.
  if (count_ < 2) return std::nullopt;
  // Rounding can leave squares_ a little below zero; the clamp keeps sqrt from a NaN.
  return as_double(std::sqrt(std::max(squares_, 0.0L) / static_cast<long double>(count_ - 1)));
}

}  // namespace korvanel
