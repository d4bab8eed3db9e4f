#include "number_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "number_reference.h"

namespace korvanel {
namespace {

// The texts Python's repr gives (without its ".0"), a blank where the sign would stand:
// positional notation from a decimal exponent of -4 up to 15, an exponent outside that.
TEST(NumberFormat, ShortestTextWithABlankWhereTheSignWouldStand) {
  const struct {
    double value;
    const char* text;
  } table[] = {
      {1.5, " 1.5"},
      {-2, "-2"},
      {0, " 0"},
      {-0.0, "-0"},
      {100000, " 100000"},
      {-123000, "-123000"},
      {1e15, " 1000000000000000"},
      {1234567890123456, " 1234567890123456"},
      {9007199254740992, " 9007199254740992"},
      {1e16, " 1e+16"},
      {123456789012345678.0, " 1.2345678901234568e+17"},
      {1e20, " 1e+20"},
      {0.1, " 0.1"},
      {0.1 + 0.2, " 0.30000000000000004"},
      {1.0 / 3, " 0.3333333333333333"},
      {-123456.75, "-123456.75"},
      {0.001, " 0.001"},
      {0.0001, " 0.0001"},
      {0.00012, " 0.00012"},
      {-0.00099999, "-0.00099999"},
      {9.900000000000001e-05, " 9.900000000000001e-05"},
      {1e-5, " 1e-05"},
      {1.5e-5, " 1.5e-05"},
      {1e-7, " 1e-07"},
      {5e-324, " 5e-324"},
      // A power of two: the doubles below lie closer than those above, and the shortest
      // text is not the nearest of its length.
      {0x1p-1007, " 7.291122019556398e-304"},
      {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
  };
  for (const auto& row : table) EXPECT_EQ(format_value(row.value), row.text) << row.text;
}

// Every finite double, written and read back, is the same double to the last bit.
TEST(NumberFormat, EveryFiniteDoubleReadsBackTheSame) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.1,
                                -0.1,
                                1.0 / 3,
                                2.0 / 3,
                                1.50,
                                123456789012345678.0,
                                1e22,
                                1e23,
                                9007199254740993.0,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::epsilon(),
                                std::nextafter(std::numeric_limits<double>::min(), 0.0),
                                std::nextafter(1.0, 2.0),
                                std::nextafter(1.0, 0.0)};
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 200000; ++i) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
  }
  std::uniform_real_distribution<double> unit(-1000, 1000);
  for (int i = 0; i < 20000; ++i) values.push_back(std::round(unit(random) * 100) / 100);
  for (double value : values) {
    const std::string text = format_value(value);
    const auto back = parse_value(text);
    ASSERT_TRUE(back.has_value()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(value)) << text;
    ASSERT_LE(text.size(), kMaxValueText);
  }
}

// Values with few decimals take a quicker way to their digits; the text must be the
// one worked out the slow way, to the character.
TEST(NumberFormat, QuickDigitsAreTheShortestDigits) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1e-4,
                                std::nextafter(1e-4, 0.0),
                                1e16,
                                std::nextafter(1e16, 0.0),
                                1e-3,
                                std::nextafter(1e-3, 0.0),
                                std::nextafter(1e-3, 1.0),
                                0x1p50,
                                std::nextafter(0x1p50, 0.0),
                                0x1p50 + 1,
                                0.1 + 0.2,
                                100000,
                                10000,
                                1000000,
                                123000000,
                                1e15,
                                999999999999999,
                                0.0012,
                                0.00999,
                                0.5,
                                0.25,
                                0.125,
                                9.999999999999999e14};
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    values.push_back(std::ldexp(1.0, exponent));
  }
  std::mt19937_64 random(99);
  for (int i = 0; i < 300000; ++i) {
    const int decimals = static_cast<int>(random() % 12);
    const std::uint64_t digits = random() % (std::uint64_t{1} << (random() % 52 + 1));
    values.push_back(static_cast<double>(digits) / std::pow(10.0, decimals));
    values.push_back(-static_cast<double>(digits) * std::pow(10.0, random() % 8));
    values.push_back(
        std::bit_cast<double>((random() & 0x3fffffffffffffffULL) | 0x3f00000000000000ULL));
  }
  for (double value : values) ASSERT_EQ(format_value(value), testing::reference_text(value));
}

// Plain decimals take a quicker way to their double; it must be the nearest double, as
// std::from_chars gives it.
TEST(NumberFormat, QuickReadingIsExactReading) {
  std::mt19937_64 random(5);
  for (int i = 0; i < 300000; ++i) {
    std::string text = std::to_string(random() % 10000000000000000000ULL);
    text.resize(random() % text.size() + 1);
    const size_t point = random() % (text.size() + 1);
    if (random() % 4 != 0) text.insert(point, ".");
    if (random() % 8 == 0) text.insert(0, std::string(random() % 25, '0'));
    double expected = 0;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), expected).ec, std::errc{});
    const auto value = parse_value(text);
    ASSERT_TRUE(value.has_value()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(expected)) << text;
  }
}

TEST(NumberFormat, ReadsOnlyWholeValues) {
  const struct {
    const char* text;
    double value;
  } accepted[] = {
      {"1.50", 1.5},     {"+7", 7},     {"-0", -0.0},         {"+.5", 0.5},  {"-.25", -0.25},
      {"5.", 5},         {"1e3", 1000}, {"1E+3", 1000},       {"1D3", 1000}, {"2.5d-1", 0.25},
      {"-1.5D+2", -150}, {"007", 7},    {"4.9e-324", 5e-324}, {" 1\r\n", 1}, {"\t-1 ", -1},
  };
  for (const auto& row : accepted) {
    const auto value = parse_value(row.text);
    ASSERT_TRUE(value.has_value()) << '"' << row.text << '"';
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(row.value))
        << row.text;
  }
  const char* refused[] = {
      "",         "+",   "-",    ".",   "abc", "1.2.3", "nan",    "-nan",   "inf", "-inf",
      "infinity", "--1", "+-1",  "-+1", "++1", "1e999", "-1e999", "1e-400", "1e",  "1D",
      "1DD3",     "D3",  "0x10", "1,5", "1 2", " ",     "1-2",    "1e3.5",
  };
  for (const char* text : refused)
    EXPECT_FALSE(parse_value(text).has_value()) << '"' << text << '"';
}

// The writer's own text of any value is known as such, however many digits it has and
// in either notation: a file the suite wrote is in the written form all through.
TEST(NumberFormat, EveryWrittenTextIsKnownToBeInTheFormat) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1e16,
                                1e-5,
                                1.5e-5,
                                5e-324,
                                0.1 + 0.2,
                                1e-4,
                                1e15,
                                9007199254740993.0,
                                0.12345678901234567,
                                -1e300};
  std::mt19937_64 random(23);
  while (values.size() < 300000) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
    values.push_back(static_cast<double>(random() >> 11) / 0x1p53 * std::pow(10.0, random() % 8));
  }
  for (double value : values) {
    std::string text = format_value(value);
    if (text.front() == ' ') text.erase(0, 1);
    const size_t length = text.size();
    text.append(kNumberPadding, '\0');
    double read = 0;
    bool in_format = false;
    ASSERT_EQ(parse_number(text.data(), text.data() + length, read, &in_format),
              text.data() + length);
    ASSERT_TRUE(in_format) << text.c_str();
  }
  // Nor is any other text of the same value taken for it.
  for (const char* other : {"1.0", "1e0", "1E+16", "1e16", "1.00e+16", "+1", "01", "1.5e-5",
                            "0.000015", "1.50e-05", "1.5E-05", "3.0e-01", "0.30000000000000005",
                            "1.2345678901234567e-01", "9007199254740993"}) {
    std::string text = other;
    text.append(kNumberPadding, '\0');
    double read = 0;
    bool in_format = true;
    parse_number(text.data(), text.data() + std::strlen(other), read, &in_format);
    EXPECT_FALSE(in_format) << other;
  }
}

// Lines the writer writes with up to 15 significant digits are known by their characters:
// the run ends before the first line that is not one.
TEST(NumberFormat, WrittenLinesEndBeforeTheFirstLineThatIsNotOne) {
  const struct {
    const char* text;
    size_t run;  // bytes of the lines in the written form at the start
  } table[] = {
      {" 1\r\n-2.5\r\n 0\r\n-0\r\n", 18},
      {" 100000\r\n 0.0001\r\n-0.00012\r\n", 28},
      {" 123456789012345\r\n 1234567890.12345\r\n", 37},
      {" 0.12345678901234\r\n", 19},
      {" 1234567890123456\r\n", 0},  // 16 digits: left to the exact reading
      {" 0.00001\r\n", 0},           // the exponent form is written: 1e-05
      {" 1e+16\r\n", 0},
      {" 1.50\r\n", 0},
      {" 1.\r\n", 0},
      {" .5\r\n", 0},
      {" 007\r\n", 0},
      {" 0.0\r\n", 0},
      {"1\r\n", 0},
      {"  1\r\n", 0},
      {" -1\r\n", 0},
      {"+1\r\n", 0},
      {"-\r\n", 0},
      {" 1\n", 0},
      {" 1\r\r\n", 0},
      {" 1 \r\n", 0},
      {" 1\t\r\n", 0},
      {" 1\r\n\r\n", 4},
      {" 1\r\n\x1A", 4},
      {" 1\r\n 2", 4},  // a line is whole only with its line end
      {" 1\r\n 2\r", 4},
      {" 3D2\r\n", 0},
      {"", 0},
  };
  for (const auto& row : table) {
    std::string text = row.text;
    const size_t length = text.size();
    text.append(kNumberPadding, '\0');
    EXPECT_EQ(static_cast<size_t>(written_lines(text.data(), text.data() + length) - text.data()),
              row.run)
        << '"' << row.text << '"';
  }
}

// Whatever the lines hold, those taken as written are exactly the writer's text of their
// value; and values of up to 15 digits in positional notation are all taken.
TEST(NumberFormat, WrittenLinesAreWhatTheWriterWrites) {
  std::mt19937_64 random(31);
  for (int i = 0; i < 200000; ++i) {
    std::string digits = std::to_string(random() % 10000000000000000000ULL);
    digits.resize(random() % digits.size() + 1);
    if (random() % 2) digits.insert(random() % (digits.size() + 1), ".");
    if (random() % 4 == 0) digits.insert(0, "0");
    const std::string line = (random() % 2 ? " " : "-") + digits + "\r\n";
    std::string text = line;
    text.append(kNumberPadding, '\0');
    const bool taken = written_lines(text.data(), text.data() + line.size()) != text.data();
    const auto value = parse_value(line);
    ASSERT_TRUE(value.has_value()) << line;
    const std::string written = format_value(*value) + "\r\n";
    if (taken) {
      ASSERT_EQ(written, line);
    }
    // Written with few digits, a value is always taken.
    const double few = (random() % 2 ? -1.0 : 1.0) * static_cast<double>(random() % 100000000) /
                       std::pow(10.0, random() % 8);
    std::string known = format_value(few) + "\r\n";
    const size_t length = known.size();
    known.append(kNumberPadding, '\0');
    if (std::fabs(few) >= 1e-4 || few == 0) {
      ASSERT_EQ(written_lines(known.data(), known.data() + length), known.data() + length)
          << known.c_str();
    }
  }
}

// Runs of many lines, most in the written form and some spoilt: the run ends exactly
// before the first line that is not the writer's text of its value with at most 15
// digits in positional notation.
TEST(NumberFormat, WrittenLinesRunUpToTheFirstLineThatIsNoneOfThem) {
  std::mt19937_64 random(41);
  const auto taken = [](const std::string& line) {
    const auto value = parse_value(line);
    const auto digits =
        std::count_if(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
    return value && format_value(*value) + "\r\n" == line && line.find('e') == std::string::npos &&
           digits <= 15;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    size_t expected = std::string::npos;
    const int lines = static_cast<int>(random() % 12);
    for (int l = 0; l < lines; ++l) {
      const double value = (random() % 2 ? -1.0 : 1.0) *
                           static_cast<double>(random() % (1ULL << (random() % 54))) /
                           std::pow(10.0, random() % 20);
      std::string line = format_value(value) + "\r\n";
      switch (random() % 16) {
        case 0: line.insert(line.size() - 2, "0"); break;
        case 1: line.insert(1, "0"); break;
        case 2: line.erase(line.size() - 2, 1); break;
        case 3:
          line.insert(line.size() - 2, line.find('.') == std::string::npos ? ".5" : "5");
          break;
        default: break;
      }
      if (expected == std::string::npos && !taken(line)) expected = text.size();
      text += line;
    }
    if (expected == std::string::npos) expected = text.size();
    const size_t length = text.size();
    text.append(kNumberPadding, '\0');
    ASSERT_EQ(static_cast<size_t>(written_lines(text.data(), text.data() + length) - text.data()),
              expected)
        << text.c_str();
  }
}

TEST(ValueTextWithin, ShortestFormThatFitsTheCell) {
  EXPECT_EQ(value_text_within(1.5, 17), " 1.5");
  EXPECT_EQ(value_text_within(-2, 17), "-2");
  EXPECT_EQ(value_text_within(0.1 + 0.2, 17), " 0.3");
  for (double v : {0.1 + 0.2, -1.2345678901234567e-300, 123456789012345678.0, -9.87654321e+250,
                   1.0 / 3, -2.0 / 3 * 1e-7, 4.9e-324}) {
    const std::string text = value_text_within(v, 17);
    EXPECT_LE(text.size(), 17u) << v;
    const auto back = parse_value(text.substr(text[0] == ' ' ? 1 : 0));
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_LE(std::abs(*back - v), std::abs(v) * 1e-9) << text;
  }
}

TEST(Grouped, DigitsInGroupsOfThree) {
  const struct {
    std::int64_t number;
    const char* text;
  } table[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {1234567, "1,234,567"},
               {-1000, "-1,000"},
               {-999, "-999"},
               {100000000000, "100,000,000,000"}};
  for (const auto& row : table) EXPECT_EQ(grouped(row.number), row.text);
}

}  // namespace
}  // namespace korvanel
