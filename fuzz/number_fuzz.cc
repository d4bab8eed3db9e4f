// The suite's number format against the C library's strtod:
// - what parse_number accepts, strtod reads whole, to the same double; a text it says is
//   in the number format is exactly what format_value writes for that double;
// - an input that is a plain decimal strtod reads whole and in range is read whole;
// - format_value of every finite double built from the input's bytes is the text worked
//   out the slow way (number_reference.h), and reads back bit for bit.
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "number_format.h"
#include "number_reference.h"

namespace {

using korvanel::format_value;
using korvanel::kNumberPadding;
using korvanel::parse_number;
using korvanel::parse_value;

bool same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [+-] (digits [. [digits]] | . digits) [(E|e|D|d) [+-] digits]
bool is_plain_decimal(std::string_view t) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    return i - from;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == t.size();
}

// strtod of a plain decimal, its D exponent read as E; nothing when the value is out of
// range: infinite, or a nonzero number that comes out as 0.
std::optional<double> c_library_value(std::string text) {
  bool nonzero = false;
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'E';
    if (c == 'e' || c == 'E') break;
    nonzero |= c >= '1' && c <= '9';
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  FUZZ_CHECK(end == text.c_str() + text.size());
  if (!std::isfinite(value) || (value == 0 && nonzero)) return std::nullopt;
  return value;
}

void check_reading(std::string_view input) {
  std::string text(input);
  text.append(kNumberPadding, '\0');
  char* const first = text.data();
  char* const last = first + input.size();
  double value = 0;
  bool in_format = false;
  const char* const stop = parse_number(first, last, value, &in_format);
  if (stop != nullptr) {
    FUZZ_CHECK(stop > first && stop <= last);
    const std::string token(static_cast<const char*>(first), stop);
    FUZZ_CHECK(is_plain_decimal(token));
    const auto expected = c_library_value(token);
    FUZZ_CHECK(expected.has_value());
    FUZZ_CHECK(same(value, *expected));
    if (in_format) {
      std::string written = format_value(value);
      if (written.front() == ' ') written.erase(0, 1);
      FUZZ_CHECK(written == token);
    }
  }
  if (is_plain_decimal(input) && c_library_value(std::string(input))) FUZZ_CHECK(stop == last);
}

void check_writing(double value) {
  if (!std::isfinite(value)) return;
  const std::string text = format_value(value);
  FUZZ_CHECK(text == korvanel::testing::reference_text(value));
  const auto back = parse_value(text);
  FUZZ_CHECK(back.has_value() && same(*back, value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_reading(std::string_view(reinterpret_cast<const char*>(data), size));

  for (size_t i = 0; i + 8 <= size; i += 8) {
    std::uint64_t bits;
    std::memcpy(&bits, data + i, 8);
    // Any bit pattern; and numbers as data files mostly hold: up to 16 digits, a few
    // of them decimals.
    check_writing(std::bit_cast<double>(bits));
    double power = 1;  // exact up to 1e22
    for (unsigned k = (bits & 0x1F) % 23; k > 0; --k) power *= 10;
    check_writing(static_cast<double>(static_cast<std::int64_t>(bits) >> 11) / power);
  }
  return 0;
}
