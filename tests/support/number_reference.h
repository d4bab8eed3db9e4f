#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// The suite's number format worked out the slow, obvious way, to check the quick one
// against: the fewest significant digits (%.*e) that strtod reads back as the value, then
// positional notation for a decimal exponent from -4 to 15 and the exponent form outside
// it, as Python's repr writes a float; a blank where a non-negative number's sign would be.
namespace korvanel::testing {

inline std::string reference_text(double value) {
  char text[64];
  for (int precision = 0;; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    if (std::strtod(text, nullptr) == value || precision == 16) break;
  }
  std::string scientific = text;  // [-]d[.ddd]e(+|-)dd
  std::string sign;
  if (scientific[0] == '-') {
    sign = "-";
    scientific.erase(0, 1);
  } else {
    sign = " ";
  }
  const size_t e = scientific.find('e');
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  std::string digits = scientific.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);  // the point
  if (exponent < -4 || exponent > 15) {
    // Python's exponent: a sign and at least two digits.
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    const std::string mantissa = digits.size() > 1 ? digits.substr(0, 1) + "." + digits.substr(1)
                                                   : digits;
    return sign + mantissa + tail;
  }
  if (exponent < 0) return sign + "0." + std::string(-exponent - 1, '0') + digits;
  const size_t whole = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0');
  return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace korvanel::testing
