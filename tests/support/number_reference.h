#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// The suite's number format worked out the slow, obvious way, to check the quick one
// against: the fewest significant digits (%.*e) that strtod reads back as the value, then
// positional notation for a decimal exponent from -4 to 15 and the exponent form outside
// it, as Python's repr writes a float; a blank where a non-negative number's sign would be.
namespace korvanel::testing {

// The decimal `step` units of the last digit away from `scientific` ([-]d.ddde(+|-)dd),
// with as many digits.
inline std::string next_decimal(const std::string& scientific, int step) {
  const bool negative = scientific[0] == '-';
  const size_t e = scientific.find('e');
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (scientific[i] != '.') digits += scientific[i];
  }
  int exponent = std::atoi(scientific.c_str() + e + 1);
  const size_t count = digits.size();
  // Decimal arithmetic on the digits, as the number may have more than 19.
  size_t i = count;
  while (i > 0) {
    char& d = digits[--i];
    if (step > 0 ? d < '9' : d > '0') {
      d = static_cast<char>(d + step);
      break;
    }
    d = step > 0 ? '0' : '9';
  }
  if (step > 0 && i == 0 && digits[0] == '0') {  // 9.99 up to 10.0
    digits = "1" + digits.substr(0, count - 1);
    ++exponent;
  } else if (digits[0] == '0') {  // 1.00 down to 0.999: one more 9 at the end
    digits = digits.substr(1) + "9";
    --exponent;
  }
  char tail[16];
  std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return std::string(negative ? "-" : "") + digits.substr(0, 1) +
         (count > 1 ? "." + digits.substr(1) : "") + tail;
}

inline std::string reference_text(double value) {
  char text[64];
  std::string scientific;
  for (int precision = 0;; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    scientific = text;
    if (std::strtod(text, nullptr) == value || precision == 16) break;
    // At a power of two the doubles below lie closer together than those above, so the
    // decimal next to the nearest one may read back where the nearest does not.
    const std::string up = next_decimal(scientific, 1);
    const std::string down = next_decimal(scientific, -1);
    if (std::strtod(up.c_str(), nullptr) == value) {
      scientific = up;
      break;
    }
    if (std::strtod(down.c_str(), nullptr) == value) {
      scientific = down;
      break;
    }
  }
  // [-]d[.ddd]e(+|-)dd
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
    const std::string mantissa =
        digits.size() > 1 ? digits.substr(0, 1) + "." + digits.substr(1) : digits;
    return sign + mantissa + tail;
  }
  if (exponent < 0) return sign + "0." + std::string(-exponent - 1, '0') + digits;
  const size_t whole = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0');
  return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace korvanel::testing
