#include "number_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <iterator>
#include <string_view>
#include <utility>

namespace korvanel {
namespace {

// Every power of ten here is exact as a double.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kIntegerPowers[] = {1ULL,
                                            10ULL,
                                            100ULL,
                                            1000ULL,
                                            10000ULL,
                                            100000ULL,
                                            1000000ULL,
                                            10000000ULL,
                                            100000000ULL,
                                            1000000000ULL,
                                            10000000000ULL,
                                            100000000000ULL,
                                            1000000000000ULL,
                                            10000000000000ULL,
                                            100000000000000ULL,
                                            1000000000000000ULL,
                                            10000000000000000ULL,
                                            100000000000000000ULL};
constexpr double kScaledLimit = 0x1p50;

// Where the digits stand: positional notation for a decimal exponent from -4 to 15
// (100000, 0.00012, 1234567890123456), an exponent outside it (1e+16, 1.5e-05), as
// Python's repr writes a float, so that sort -n, bc and people read the files.
constexpr int kLowestPositional = -4;
constexpr int kHighestPositional = 15;

// Most values in data files have few decimals ("12", "-9441.53"); general shortest
// formatting is several times slower than writing those digits directly. Gives the
// shortest digits in positional notation, or nullptr to leave the value to
// write_shortest.
//
// Take the most decimals K with |value| * 10^K < 2^50. With |value| >= 0.001 a double's
// rounding interval is then narrower than 1/4 in units of 10^-K, so at most one K-decimal
// reads back as the value: the integer nearest to the scaled value, and the division
// below (exact operands, one correct rounding) says whether it does. Any shorter decimal
// that reads back is that one with its trailing zeros dropped. The whole range is
// within positional notation.
char* write_few_decimals(char* out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-3 && magnitude < kScaledLimit) && magnitude != 0) return nullptr;
  if (const auto whole = static_cast<std::uint64_t>(magnitude);
      static_cast<double>(whole) == magnitude) {
    // Integers, the commonest values of all, zero among them: their digits.
    if (std::signbit(value)) *out++ = '-';
    return std::to_chars(out, out + 20, whole).ptr;
  }
  const int binary_exponent =
      static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7ff) - 1023;
  // floor((49 - e) * log10(2)): 10^K <= 2^(49 - e), so K is at most 17 here.
  int decimals = ((49 - binary_exponent) * 78913) >> 18;
  double scaled = magnitude * kPowers[decimals];
  if (scaled >= kScaledLimit) scaled = magnitude * kPowers[--decimals];
  const double nearest = static_cast<double>(static_cast<std::int64_t>(scaled + 0.5));
  if (std::fabs(scaled - nearest) > scaled * 0x1p-50) return nullptr;
  if (nearest / kPowers[decimals] != magnitude) return nullptr;

  // Drop the trailing zeros: what remains are the significant digits.
  auto digits = static_cast<std::uint64_t>(nearest);
  int zeros = 0;
  for (const auto& [power, count] :
       {std::pair{100000000ULL, 8}, {10000ULL, 4}, {100ULL, 2}, {10ULL, 1}}) {
    // Selects rather than branches: whether a step applies follows no pattern.
    const std::uint64_t quotient = digits / power;
    const bool divisible = quotient * power == digits;
    digits = divisible ? quotient : digits;
    zeros += divisible ? count : 0;
  }
  // The whole part is exact: the value is nearer to its decimal than to the next integer.
  const auto whole = static_cast<std::uint64_t>(magnitude);
  if (value < 0) *out++ = '-';
  out = std::to_chars(out, out + 20, whole).ptr;
  // The fraction's digits, zeros in front included, as those of 10^k + fraction with its
  // leading 1 turned into the point.
  const int fraction_digits = decimals - zeros;
  const std::uint64_t power = kIntegerPowers[fraction_digits];
  char* const point = out;
  out = std::to_chars(out, out + 20, power + (digits - whole * power)).ptr;
  *point = '.';
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of eight digits, the first in the lowest byte, each already less '0'.
std::uint32_t eight_digits(std::uint64_t values) {
  values = values * 10 + (values >> 8);
  constexpr std::uint64_t kMask = 0x000000FF000000FF;
  return static_cast<std::uint32_t>(((values & kMask) * (100 + (1000000ULL << 32)) +
                                     ((values >> 16) & kMask) * (1 + (10000ULL << 32))) >>
                                    32);
}

// Adds the run of digits at `p` to `digits` (which may wrap around: callers check
// `count`), eight bytes at a time, and gives its end. The run must end before the
// padding that parse_number is given.
// The top bit of each of the eight bytes of `chunk` that is not a digit: digits become 0
// to 9, every other byte 10 or more. A carry out of a non-digit only spoils the bytes
// after it.
[[gnu::always_inline]] constexpr std::uint64_t non_digit_bytes(std::uint64_t chunk) {
  const std::uint64_t values = chunk ^ 0x3030303030303030ULL;
  return (values | (values + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
}

// Always inlined: as a call of its own it would take a stack guard for `chunk`, in the
// hottest loop of every copy.
[[gnu::always_inline]] inline const char* read_digits(const char* p, std::uint64_t& digits,
                                                      int& count) {
  static_assert(std::endian::native == std::endian::little);
  for (;;) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    const std::uint64_t values = chunk ^ 0x3030303030303030ULL;  // the digits' values
    const std::uint64_t non_digits = non_digit_bytes(chunk);
    const int n = non_digits == 0 ? 8 : std::countr_zero(non_digits) / 8;
    if (n == 0) return p;
    // The n digits moved to the top, with zeros before them.
    digits = digits * kIntegerPowers[n] + eight_digits(values << (64 - 8 * n));
    count += n;
    p += n;
    if (n < 8) return p;
  }
}

// Whether a text is the one write_value_text gives for its value.
enum class Verdict { No, Yes, Unsure };

// Decimal numbers of under 2^53 without exponent, the common case: the quotient of two
// exact doubles, correctly rounded, is the nearest double to the text. Gives the end of
// the number, or nullptr to leave the text to std::from_chars.
//
// `in_format` tells whether the text is the one write_value_text gives for the value: no
// leading zero, no trailing zero after a point (nor a bare point), at least 0.0001 (or
// 0 itself), under 2^53 and so under 10^16, all in positional notation. Under 2^49 in
// units of its last digit it is then the only decimal with that many decimals that reads
// back as the value (see write_few_decimals), so no shorter one does; above, Unsure
// where a neighbour reads back as the value too.

const char* read_plain_decimal(const char* p, const char* last, double& magnitude,
                               Verdict& in_format) {
  const char* const first = p;
  std::uint64_t digits = 0;
  int count = 0;
  p = read_digits(p, digits, count);
  const int whole_digits = count;
  // More digits than 19 are the library's to read, as is an exponent: no use reading on.
  if (count > 19) return nullptr;
  const bool point = p != last && *p == '.';
  if (point) p = read_digits(p + 1, digits, count);
  const int decimals = count - whole_digits;
  // From 2^53 on, the neighbours below could not tell whether the text is the shortest.
  if (count == 0 || count > 19 || digits >= (1ULL << 53) || decimals >= 23) return nullptr;
  if (p != last && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) return nullptr;
  magnitude = static_cast<double>(digits);
  if (decimals > 0) magnitude /= kPowers[decimals];
  // At least 0.0001 as written: the digits reach up to the fourth decimal.
  const bool from_a_ten_thousandth =
      decimals <= 4 || (decimals - 4 < static_cast<int>(std::size(kIntegerPowers)) &&
                        digits >= kIntegerPowers[decimals - 4]);
  const bool zero = digits == 0 && count == 1 && !point;
  const bool shaped = (digits > 0 || zero) && from_a_ten_thousandth && whole_digits > 0 &&
                      (whole_digits == 1 || *first != '0') &&
                      (!point || (decimals > 0 && p[-1] != '0'));
  in_format = shaped ? Verdict::Yes : Verdict::No;
  if (shaped && digits >= (1ULL << 49)) {
    // Longer numbers: the value's rounding interval is under 2 units of the last digit
    // wide, so the only other decimals of this length or shorter that may read back as
    // the value are the two neighbours. When neither does, the text is the shortest;
    // when one does, only the writer can tell which of them it writes.
    const auto reads_back = [&](std::uint64_t candidate) {
      return static_cast<double>(candidate) / kPowers[decimals] == magnitude;
    };
    if (reads_back(digits - 1) || reads_back(digits + 1)) in_format = Verdict::Unsure;
  }
  return p;
}

// Whether a text the quick reading leaves to the library has the shape of the number
// format at all: [-] then a whole part without a leading zero and a fraction without a
// trailing one, or [-]d[.ddd]e(+|-)dd[d] with an exponent outside the positional range.
// Most texts that are not written by the suite fail here, before any formatting; the
// exponent, looked at first, sends most of those that have one away at once.
bool has_written_shape(const char* p, const char* end) {
  const char* mantissa_end = end;
  for (const char* e = end - 1; e >= p && end - e <= 5; --e) {
    if (*e == 'e' || *e == 'E' || *e == 'd' || *e == 'D') {
      mantissa_end = e;
      break;
    }
    if (!is_digit(*e) && *e != '+' && *e != '-') break;
  }
  if (mantissa_end != end) {
    // The exponent form: e, a sign, two digits, or three not starting with 0.
    const char* x = mantissa_end;
    if (*x != 'e' || end - x < 4 || (x[1] != '+' && x[1] != '-')) return false;
    const std::ptrdiff_t digits = end - x - 2;
    if (digits > 3 || (digits == 3 && x[2] == '0')) return false;
    int exponent = 0;
    for (const char* d = x + 2; d != end; ++d) {
      if (!is_digit(*d)) return false;
      exponent = exponent * 10 + (*d - '0');
    }
    if (x[1] == '-' ? exponent <= -kLowestPositional : exponent <= kHighestPositional) {
      return false;
    }
  }
  if (p != mantissa_end && *p == '-') ++p;
  const char* const whole = p;
  while (p != mantissa_end && is_digit(*p)) ++p;
  const std::ptrdiff_t whole_digits = p - whole;
  if (whole_digits == 0 || (whole_digits > 1 && *whole == '0')) return false;
  // With an exponent: one digit, not 0, before the point.
  if (mantissa_end != end && (whole_digits != 1 || *whole == '0')) return false;
  if (p != mantissa_end && *p == '.') {
    const char* const fraction = ++p;
    while (p != mantissa_end && is_digit(*p)) ++p;
    if (p == fraction || p[-1] == '0') return false;
  }
  return p == mantissa_end;
}

// The shortest digits that read back as the value (std::to_chars), placed as the
// format places them.
char* write_shortest(char* out, double value) {
  char scientific[kMaxValueText];
  const char* const start = scientific;
  const char* const end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                        std::chars_format::scientific)
                              .ptr;
  const char* const e = std::find(start, end, 'e');
  int exponent = 0;
  std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
  if (exponent < kLowestPositional || exponent > kHighestPositional) {
    return std::copy(start, end, out);
  }
  const char* digits = start;
  if (*digits == '-') *out++ = *digits++;
  // The significant digits without their point: d.ddd
  char significant[kMaxValueText];
  char* last = significant;
  for (const char* p = digits; p != e; ++p) {
    if (*p != '.') *last++ = *p;
  }
  const int count = static_cast<int>(last - significant);
  if (exponent < 0) {
    out = std::copy_n("0.0000", 1 - exponent, out);
    return std::copy(significant, last, out);
  }
  const int whole = exponent + 1;
  out = std::copy(significant, significant + std::min(count, whole), out);
  if (count <= whole) return std::fill_n(out, whole - count, '0');
  *out++ = '.';
  return std::copy(significant + whole, last, out);
}

}  // namespace

char* write_value_text(char* out, double value) {
  if (!std::signbit(value)) *out++ = ' ';
  if (char* end = write_few_decimals(out, value)) return end;
  return write_shortest(out, value);
}

std::string format_value(double value) {
  char text[kMaxValueText];
  return std::string(text, write_value_text(text, value));
}

namespace {

// Whether `text` is what write_value_text writes for `value`, the blank aside.
bool written_as(std::string_view text, double value) {
  char written[kMaxValueText];
  const char* const start = written + (std::signbit(value) ? 0 : 1);
  const char* const stop = write_value_text(written, value);
  return std::string_view(start, static_cast<std::size_t>(stop - start)) == text;
}

}  // namespace

char* parse_number(char* first, char* last, double& value, bool* in_format) {
  if (in_format) *in_format = false;
  char* p = first;
  const bool negative = p != last && *p == '-';
  if (p != last && (*p == '+' || *p == '-')) ++p;
  // from_chars would also take "inf", "nan" and a second "-"; a value starts with a
  // digit or a point.
  if (p == last || !(is_digit(*p) || *p == '.')) return nullptr;
  double magnitude = 0;
  char* end = nullptr;
  Verdict verdict = Verdict::No;
  if (const char* stop = read_plain_decimal(p, last, magnitude, verdict)) {
    end = p + (stop - p);
  } else {
    const auto [stop2, ec] = std::from_chars(p, last, magnitude, std::chars_format::general);
    if (ec != std::errc{}) return nullptr;
    end = p + (stop2 - p);
    if (end != last && (*end == 'D' || *end == 'd')) {
      // Older programs write the exponent of a double with D.
      *end = 'E';
      const auto again = std::from_chars(p, last, magnitude, std::chars_format::general);
      if (again.ec != std::errc{}) return nullptr;
      end = p + (again.ptr - p);
    }
    // Long digits and exponents: only the writer itself can tell whether it writes them
    // so, and only a text of the format's shape is worth asking.
    if (in_format && has_written_shape(first, end)) verdict = Verdict::Unsure;
  }
  value = negative ? -magnitude : magnitude;
  if (in_format && *first != '+') {
    *in_format =
        verdict == Verdict::Yes ||
        (verdict == Verdict::Unsure &&
         written_as(std::string_view(first, static_cast<std::size_t>(end - first)), value));
  }
  return end;
}

namespace {

// The end of the run of digits at `p`, eight bytes at a time (see read_digits).
[[gnu::always_inline]] inline const char* skip_digits(const char* p) {
  for (;;) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    const std::uint64_t non_digits = non_digit_bytes(chunk);
    if (non_digits != 0) return p + std::countr_zero(non_digits) / 8;
    p += 8;
  }
}

// Up to 15 significant digits, any decimal reads back as itself (DBL_DIG), so no shorter
// one can read back as its double.
constexpr std::ptrdiff_t kSureDigits = 15;

// One line at `p` (see written_lines): its end when it is one of the written form, or
// nullptr.
inline const char* written_line(const char* p, const char* last) {
  if (*p != ' ' && *p != '-') return nullptr;
  const char* const whole = p + 1;
  const char* q = skip_digits(whole);
  std::ptrdiff_t digits = q - whole;
  // No leading zero but that of 0 itself or of a fraction.
  if (digits == 0 || (digits > 1 && *whole == '0')) return nullptr;
  if (*q == '.') {
    const char* const fraction = q + 1;
    q = skip_digits(fraction);
    // At least one decimal, the last not 0; under 0.0001 the exponent form is written.
    if (q == fraction || q[-1] == '0') return nullptr;
    if (*whole == '0' && q - fraction >= 4 && std::memcmp(fraction, "0000", 4) == 0) {
      return nullptr;
    }
    digits += q - fraction;
  }
  if (digits > kSureDigits || last - q < 2 || q[0] != '\r' || q[1] != '\n') return nullptr;
  return q + 2;
}

#if defined(__SSE2__)
// The same for a line whose CR is among the 16 bytes from `p`, all of them looked at
// together: its end, nullptr when it is no line of the written form, or `p` itself when
// the CR lies further on.
inline const char* short_written_line(const char* p, const char* last) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const unsigned returns =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
  if (returns == 0) return p;
  const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const unsigned digits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets)));
  const unsigned points =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
  // The CR stands at n: bytes 1 to n - 1 hold the number, its line end follows.
  const int n = std::countr_zero(returns);
  const unsigned number = ((1u << n) - 1) & ~1u;
  const unsigned point = points & number;
  // A sign or blank first; digits and at most one point, with a digit on either side.
  bool ok = (*p == ' ' || *p == '-') && n >= 2 && last - p >= n + 2 && p[n + 1] == '\n' &&
            ((digits | point) & number) == number && (point & (point - 1)) == 0 &&
            (point & (2u | (1u << (n - 1)))) == 0;
  if (!ok) return nullptr;
  // No leading zero but that of 0 itself or of a fraction.
  if (p[1] == '0' && n > 2 && p[2] != '.') return nullptr;
  if (point != 0) {
    // The last decimal not 0; under 0.0001 the exponent form is written. At most 13
    // digits fit before the CR: all of them are sure.
    if (p[n - 1] == '0') return nullptr;
    if (point == 4u && p[1] == '0' && n >= 7 && std::memcmp(p + 3, "0000", 4) == 0) {
      return nullptr;
    }
  }
  return p + n + 2;
}
#endif

}  // namespace

const char* written_lines(const char* first, const char* last) {
  const char* p = first;
  for (;;) {
#if defined(__SSE2__)
    // Lines of few digits, as most are, a whole line at a time.
    if (last - p >= 16) {
      const char* const end = short_written_line(p, last);
      if (end == nullptr) return p;
      if (end != p) {
        p = end;
        continue;
      }
    }
#endif
    // The shortest line: " 0\r\n".
    if (last - p < 4) return p;
    const char* const end = written_line(p, last);
    if (end == nullptr) return p;
    p = end;
  }
}

std::string value_text_within(double value, int width) {
  std::string text = format_value(value);
  if (static_cast<int>(text.size()) <= width) return text;
  const std::string sign = value < 0 ? "" : " ";
  for (int precision = 17; precision >= 1; --precision) {
    for (auto format : {std::chars_format::general, std::chars_format::scientific}) {
      char buffer[64];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
      std::string candidate = sign + std::string(buffer, result.ptr);
      if (static_cast<int>(candidate.size()) <= width) return candidate;
    }
  }
  return text.substr(0, static_cast<size_t>(width));
}

std::string grouped(std::int64_t number) {
  std::string digits = std::to_string(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > (digits[0] == '-' ? 1 : 0); at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

std::optional<double> parse_value(std::string_view text) {
  constexpr std::string_view kSeparators = " \t\r\n";
  const auto from = text.find_first_not_of(kSeparators);
  if (from == std::string_view::npos) return std::nullopt;
  text = text.substr(from, text.find_last_not_of(kSeparators) + 1 - from);
  std::string copy(text);
  copy.append(kNumberPadding, '\0');
  char* const first = copy.data();
  char* const last = first + text.size();
  double value = 0;
  if (parse_number(first, last, value) != last) return std::nullopt;
  return value;
}

}  // namespace korvanel
