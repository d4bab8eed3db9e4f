#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The one number format of the suite: how a value is written to a data file and shown on
// a screen without a picture, and how a value's text is read back.
namespace korvanel {

// Room that write_value_text needs: a sign or blank, 17 digits, a point, an exponent.
inline constexpr std::size_t kMaxValueText = 32;

// The shortest decimal text that reads back as the same double, with a blank where the
// sign of a non-negative number would stand: " 1.5", "-2", " 0", " 100000", " 0.00012",
// " 1e+20", " 1.5e-05". The digits stand in positional notation where the number's
// decimal exponent is -4 to 15, with an exponent outside that, as Python's repr writes a
// float (without its ".0").
std::string format_value(double value);

// The same text written at `out`, which has room for kMaxValueText characters; returns
// its end. No line end is added.
char* write_value_text(char* out, double value);

// The text of a value in at most `width` columns: the number format where it fits, else
// the shortest form with fewer digits, or in exponent form, that does.
std::string value_text_within(double value, int width);

// A whole number with its digits in groups of three: "1,234,567", "-1,000".
std::string grouped(std::int64_t number);

// What parse_number may read past the end of its text.
inline constexpr std::size_t kNumberPadding = 8;

// Reads a number at the start of [first, last): an optional "+" or "-", then a decimal
// number whose exponent may be written with E or D in either case. Returns the end of
// the number, or nullptr when the text there is not a number the suite can hold (a word,
// "nan", "inf", "--1", a value out of range). What follows the number is the caller's
// to judge. A D exponent letter is rewritten to E in place. The text must be followed by
// kNumberPadding readable bytes, the first of them not a digit nor a point, so that
// digits can be read eight at a time. When `in_format` is given, it tells whether the
// number's text is exactly what write_value_text writes for the value (the blank before
// a non-negative value aside), so that a copy can take the text as it stands.
char* parse_number(char* first, char* last, double& value, bool* in_format = nullptr);

// The end of the longest run of whole lines from `first` that are each exactly what the
// writer writes for a value of at most 15 significant digits in positional notation, with
// CR LF (" 12.5\r\n", "-3\r\n", " 0.0004\r\n"): told from their characters alone, as such
// a decimal is the shortest that reads back as its double. `first` itself when the first
// line is none. The text must be followed by kNumberPadding readable bytes, the first of
// them not a digit nor a point.
const char* written_lines(const char* first, const char* last);

// The value of a text that holds one value and at most blanks, tabs and line ends around
// it, or nothing when it is not a value.
std::optional<double> parse_value(std::string_view text);

}  // namespace korvanel
