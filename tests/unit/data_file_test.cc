/*
 * Tests the reading and writing of numeric data files. DataReader turns text into values and finds
 * the end; Ctrl+Z marks, offsets, seeks and runs of lines in the written form are covered too.
 * DataWriter's write, copy and copy_rest must all give the same bytes. TextInput hands a string
 * out a few bytes per read, and most tests repeat at several chunk sizes so that tokens,
 * separators and Ctrl+Z marks straddle buffer ends. read_all, formatted_copy and rest_copy give
 * the reference results the tests compare. Files opened through open_data_file and a
 * FaultyFileSystem check the seek and the disk errors on failing reads, writes and syncs.
 */
#include "data_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "number_format.h"
#include "string_output.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

using korvanel::testing::StringOutput;

using testing::file_text;
using testing::write_file;

using testing::FaultyFileSystem;
using testing::FileOp;
using testing::TestApp;

// File contents handed out `chunk` bytes per read, as a pipe or a slow disk may.
class TextInput : public InputFile {
 public:
  // A chunk of 0 would make every read return 0 bytes, the same result as at the end of the text.
  TextInput(std::string text, size_t chunk) : text_(std::move(text)), chunk_(chunk) {}
  ssize_t read(char* buffer, size_t size) override {
    // Hands out the smallest of the request, the chunk and what is left: with 10 bytes, chunk 3
    // and at_ 9, one byte; at the end, 0.
    const size_t n = std::min({size, chunk_, text_.size() - at_});
    std::memcpy(buffer, text_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  // Never fails; an offset past the end lands at the end, and a negative one converts to a huge
  // size_t and lands there too.
  bool seek(off_t offset) override {
    ++seeks;
    at_ = std::min(static_cast<size_t>(offset), text_.size());
    return true;
  }
  // Counts the seeks that reached this input, so a test can tell a seek within the reader's buffer
  // from one that went to the file.
  int seeks = 0;

 private:
  std::string text_;
  size_t chunk_;
  size_t at_ = 0;
};

// Every value of the text, end test before each read; nothing when a read fails.
std::optional<std::vector<double>> read_all(const std::string& text, size_t chunk) {
  // A DiskError part way through discards the values already read, so a file either reads whole or
  // not at all.
  DiskErrorHandling errors;
  DataReader reader(errors, std::make_unique<TextInput>(text, chunk));
  std::vector<double> values;
  try {
    while (!reader.at_end()) values.push_back(reader.read());
  } catch (const DiskError&) {
    return std::nullopt;
  }
  return values;
}

// The file written value by value: each value read, then formatted.
std::string formatted_copy(const std::string& text) {
  DiskErrorHandling errors;
  std::string formatted;
  DataReader reader(errors, std::make_unique<TextInput>(text, kDataBufferSize));
  StringOutput file(formatted);
  DataWriter writer(errors, file);
  while (!reader.at_end()) writer.write(reader.read());
  writer.finish();
  return formatted;
}

// The file written by copy_rest, from a file handed out `chunk` bytes per read.
std::string rest_copy(const std::string& text, size_t chunk) {
  DiskErrorHandling errors;
  std::string copied;
  DataReader reader(errors, std::make_unique<TextInput>(text, chunk));
  StringOutput file(copied);
  DataWriter writer(errors, file);
  writer.copy_rest(reader);
  writer.finish();
  return copied;
}

// Blanks, tabs and CR, LF or CR LF all separate values, and D or d is taken as an exponent letter
// like E; anything the parser cannot turn into a finite value fails the whole file.
TEST(DataReader, ReadsValuesAndRefusesAnythingElse) {
  using Values = std::vector<double>;
  const struct {
    std::string text;
    std::optional<Values> values;  // nothing: the file cannot be read
  } table[] = {
      {"", Values{}},
      {" 1.5\r\n-2\r\n", Values{1.5, -2}},
      {"1 2\t3\r\n4\n5\r6", Values{1, 2, 3, 4, 5, 6}},
      {"  \r\n\t\r\n", Values{}},
      {"7\r\n\r\n\r\n   \n", Values{7}},
      {"+1 1D2 1d-1 2E1 2e-1", Values{1, 100, 0.1, 20, 0.2}},
      {"1.50\r\n 00.25 \r\n", Values{1.5, 0.25}},
      // A Ctrl+Z ends the file when only separators (or more Ctrl+Z) follow it;
      // anything else after it cannot be read rather than be dropped.
      {"1\r\n\x1A", Values{1}},
      {"\x1A", Values{}},
      {"1\x1A", Values{1}},
      {"1\r\n2\r\n\x1A\x1A", Values{1, 2}},
      {"1\r\n\x1A \t\r\n\r\n  ", Values{1}},
      {"1\r\n\x1A\r\n\x1A\x1A\r\n", Values{1}},
      {"1\x1A"
       "2",
       {}},
      {"\x1A"
       "1",
       {}},
      {"1\r\n\x1A\r\n 2\r\n", {}},
      {"1\r\n\x1A junk", {}},
      {std::string("1\r\n\x1A\0", 5), {}},
      {"1\r\n\x1A\r\n\f", {}},
      {"1\r\nabc\r\n", {}},
      {"1.2.3", {}},
      {"nan", {}},
      {"inf", {}},
      {"--1", {}},
      {"1e999", {}},
      {"1,5", {}},
      {"1\f2", {}},
      {std::string("1\0", 2), {}},
      {"12abc", {}},
      {"1-", {}},
  };
  // Chunk 1 splits every token; chunk 3 puts token ends at varying places; a full buffer reads the
  // text at once.
  for (size_t chunk : {size_t{1}, size_t{3}, kDataBufferSize}) {
    for (const auto& row : table) {
      const auto values = read_all(row.text, chunk);
      // Presence is asserted first so that values are compared only when both sides have them.
      ASSERT_EQ(values.has_value(), row.values.has_value()) << '"' << row.text << "\" " << chunk;
      if (values) {
        EXPECT_EQ(*values, *row.values) << '"' << row.text << "\" " << chunk;
      }
    }
  }
}

TEST(DataReader, ReadThenTestAndTestThenReadBothSeeTheEnd) {
  DiskErrorHandling errors;
  DataReader counting(errors, std::make_unique<TextInput>(" 1\r\n 2\r\n", 64));
  EXPECT_EQ(counting.read(), 1);
  EXPECT_FALSE(counting.at_end());
  EXPECT_EQ(counting.read(), 2);
  EXPECT_TRUE(counting.at_end());
  // A second end test gives the same answer and consumes nothing.
  EXPECT_TRUE(counting.at_end());
  // Reading after the end was seen is a failure, not a value.
  EXPECT_THROW(counting.read(), DiskError);

  DataReader empty(errors, std::make_unique<TextInput>("", 64));
  EXPECT_TRUE(empty.at_end());
  DataReader read_first(errors, std::make_unique<TextInput>("\r\n", 64));
  EXPECT_THROW(read_first.read(), DiskError);  // a read past the end is a failure, never a 0
}

// Values that straddle the end of the buffer are read whole, whatever their length.
TEST(DataReader, ValueAcrossTheBufferEnd) {
  // Exactly kMaxValueToken characters: kMaxValueToken - 3 zeros and the three characters of "1.5".
  const std::string longest_allowed = std::string(kMaxValueToken - 3, '0') + "1.5";
  // The value starts from 8 bytes before the buffer end to 1 byte past it, so it is cut at each
  // place along its length.
  for (size_t start = kDataBufferSize - 8; start < kDataBufferSize + 2; ++start) {
    for (const std::string value : {"-123.456e2", "7", "+1D1"}) {
      const auto values = read_all(std::string(start, ' ') + value + "\r\n 9\r\n", kDataBufferSize);
      ASSERT_TRUE(values) << start << value;
      // parse_value gives the expected number, so the reader must agree with it across the cut.
      EXPECT_EQ(*values, (std::vector<double>{*parse_value(value), 9})) << start << value;
    }
  }
  for (size_t start : {size_t{0}, kDataBufferSize - 100}) {
    const auto values =
        read_all(std::string(start, '\n') + longest_allowed + "\n", kDataBufferSize);
    ASSERT_TRUE(values) << start;
    EXPECT_EQ(*values, std::vector<double>{1.5});
    // One leading zero more puts the token one character over the limit, which must be refused
    // even though its value is 1.5.
    EXPECT_FALSE(read_all(std::string(start, '\n') + "0" + longest_allowed, kDataBufferSize))
        << "a token longer than any number cannot be read";
  }
  // A token three buffers long with no separator can never be a number.
  EXPECT_FALSE(read_all(std::string(3 * kDataBufferSize, '7'), kDataBufferSize));
}

// The check of what follows a Ctrl+Z reads to the end of the file, across buffers.
TEST(DataReader, CtrlZAtTheBufferEndAndALongTail) {
  // More than three buffers of blanks, so the check after a Ctrl+Z must read several buffers on.
  const std::string long_blanks(3 * kDataBufferSize + 5, ' ');
  // head has at + 1 bytes, so its Ctrl+Z sits at index `at`, from two bytes before the buffer end
  // to two after it.
  for (size_t at = kDataBufferSize - 2; at <= kDataBufferSize + 2; ++at) {
    const std::string head = std::string(at - 2, ' ') + "1\n\x1A";
    for (size_t chunk : {size_t{4096}, kDataBufferSize}) {
      // Only blanks, a line end and another Ctrl+Z follow the mark, so the file ends after the 1.
      const auto ends = read_all(head + long_blanks + "\r\n\x1A", chunk);
      ASSERT_TRUE(ends) << at << " " << chunk;
      EXPECT_EQ(*ends, std::vector<double>{1}) << at << " " << chunk;
      // A digit far after the mark, past several buffers, still makes the file unreadable.
      EXPECT_FALSE(read_all(head + long_blanks + "2\r\n", chunk)) << at << " " << chunk;
      EXPECT_FALSE(read_all(head + "2" + long_blanks, chunk)) << at << " " << chunk;
    }
  }
}

// Once text after a Ctrl+Z is found, every later end test or read fails again instead of moving
// on.
TEST(DataReader, TextAfterACtrlZStaysUnreadable) {
  DiskErrorHandling errors;
  DataReader reader(errors, std::make_unique<TextInput>(" 1\r\n\x1A 2\r\n", 64));
  EXPECT_EQ(reader.read(), 1);
  EXPECT_THROW(reader.at_end(), DiskError);
  // Asked again, it neither reads the value after the mark nor says the file has ended.
  EXPECT_THROW(reader.at_end(), DiskError);
  EXPECT_THROW(reader.read(), DiskError);
}

TEST(DataReader, NextTellsAValueFromTheEndAndFromTextThatIsNone) {
  using Next = DataReader::Next;
  const struct {
    std::string text;
    std::vector<Next> steps;
    // Offsets count bytes from the start: in " 1\r\nTWO\r\n 3" the T is at 4, and in "1\x1A junk"
    // the j is at 3, past the mark and the blank.
    size_t stays_at = 0;  // where an unreadable text starts
  } table[] = {
      {"", {Next::End, Next::End}},
      {" 1\r\n-2\r\n\r\n", {Next::Value, Next::Value, Next::End}},
      {" 1\r\nTWO\r\n 3", {Next::Value, Next::Unreadable, Next::Unreadable}, 4},
      {"1.2.3", {Next::Unreadable}, 0},
      {"1\x1A junk", {Next::Value, Next::Unreadable, Next::Unreadable}, 3},
      {"1\x1A \r\n\x1A", {Next::Value, Next::End, Next::End}},
      {"  \t7x", {Next::Unreadable}, 3},
  };
  for (size_t chunk : {size_t{1}, kDataBufferSize}) {
    for (const auto& row : table) {
      DiskErrorHandling errors;
      DataReader reader(errors, std::make_unique<TextInput>(row.text, chunk));
      for (size_t i = 0; i < row.steps.size(); ++i) {
        // The value is set only for Next::Value; it is not looked at otherwise.
        double value = 0;
        ASSERT_EQ(reader.next(value), row.steps[i]) << '"' << row.text << "\" step " << i;
        if (row.steps[i] == Next::Unreadable) {
          // Asked again, an unreadable text keeps the same offset: the reader does not skip past
          // it.
          EXPECT_EQ(reader.offset(), static_cast<off_t>(row.stays_at)) << '"' << row.text << '"';
        }
      }
    }
  }
}

// The offset before each value leads back to it, within the bytes read and far behind
// them, and a Ctrl+Z is met again after a seek back.
TEST(DataReader, SeekingToAnOffsetReadsOnFromThere) {
  // A fixed seed makes the text, and so any failure, the same on every run.
  std::mt19937_64 random(3);
  std::string text;
  std::vector<std::pair<off_t, double>> starts;
  // More than three buffers of text, so a seek back can land far behind what is held.
  while (text.size() < 3 * kDataBufferSize) {
    // Zero to two spaces or newlines before each value move the value starts around.
    text += std::string(random() % 3, random() % 2 ? ' ' : '\n');
    // A number from 0 to 1999999 over 8, less 100000: 3 gives -99999.625; each is exact in a
    // double, so read and written values compare equal.
    const double value = static_cast<double>(random() % 2000000) / 8 - 100000;
    std::string token = format_value(value);
    // format_value puts a space before non-negative values; dropping it makes the recorded offset
    // the first byte of the number.
    if (token.front() == ' ') token.erase(0, 1);
    starts.emplace_back(static_cast<off_t>(text.size()), value);
    text += token + "\r\n";
  }
  // The closing Ctrl+Z must be met again after a seek back to the last value.
  text += "\x1A";
  for (size_t chunk : {size_t{7}, kDataBufferSize}) {
    DiskErrorHandling errors;
    auto owned = std::make_unique<TextInput>(text, chunk);
    TextInput& input = *owned;
    DataReader reader(errors, std::move(owned));
    for (const auto& [offset, value] : starts) {
      ASSERT_FALSE(reader.at_end());
      // After at_end has skipped the separators, offset() is the first byte of the next value.
      ASSERT_EQ(reader.offset(), offset);
      ASSERT_EQ(reader.read(), value);
    }
    ASSERT_TRUE(reader.at_end());
    // Back to each tenth value, from the last to the first, and on to the next one.
    for (int i = static_cast<int>(starts.size()) - 2; i >= 0; i -= 10) {
      reader.seek(starts[i].first);
      ASSERT_EQ(reader.read(), starts[i].second) << i;
      ASSERT_EQ(reader.read(), starts[i + 1].second) << i;
    }
    // Some seeks went far enough back to reach the input itself.
    EXPECT_GT(input.seeks, 0);
    reader.seek(starts.back().first);
    EXPECT_EQ(reader.read(), starts.back().second);
    EXPECT_TRUE(reader.at_end());
  }
  // Within the buffer a seek does not reach the file.
  DiskErrorHandling errors;
  auto owned = std::make_unique<TextInput>(" 1\r\n 2\r\n", kDataBufferSize);
  TextInput& input = *owned;
  DataReader reader(errors, std::move(owned));
  ASSERT_FALSE(reader.at_end());
  const off_t first = reader.offset();
  reader.read();
  reader.read();
  reader.seek(first);
  EXPECT_EQ(reader.read(), 1);
  EXPECT_EQ(input.seeks, 0);
}

TEST(DataReader, FileThatCannotSeekIsADiskError) {
  auto owned = std::make_unique<FaultyFileSystem>();
  FaultyFileSystem& fs = *owned;
  TestApp t(std::move(owned));
  std::string text;
  // Fifty thousand lines are far more than one buffer, so by the end the start of the file is no
  // longer held.
  for (int i = 0; i < 50000; ++i) text += " " + std::to_string(i) + "\r\n";
  write_file(t.dir.path() / "IN.DAT", text);
  DataReader reader = open_data_file(t.app, "C:\\IN.DAT");
  while (!reader.at_end()) reader.read();
  // " 0\r\n" takes the first four bytes.
  reader.seek(4);  // " 1" starts there: the file's own seek
  EXPECT_EQ(reader.read(), 1);
  EXPECT_EQ(fs.calls(FileOp::seek), 1);
  // One seek has reached the file so far; failing the second makes the next file seek fail.
  fs.fail_at(FileOp::seek, 2);
  // A spot near the end is outside the buffer now held at the start, so this seek must go to the
  // file.
  EXPECT_THROW(reader.seek(text.size() - 10), DiskError);
}

TEST(DataFile, WrittenValuesReadBackTheSame) {
  TestApp t;
  std::mt19937_64 random(7);
  // Negative zero, the smallest denormal and a large power of ten sit among the random values.
  std::vector<double> values = {0.0, -0.0, 1.5,
                                -2,  1e20, std::numeric_limits<double>::denorm_min()};
  while (values.size() < 300000) {
    // Random bit patterns cover every exponent; the infinities and NaNs among them are skipped,
    // since they cannot be written.
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
    values.push_back(static_cast<double>(random() % 100000) / 100);
  }
  const auto path = t.dir.path() / "VALUES.DAT";
  auto file = t.new_file("VALUES.DAT");
  DataWriter writer(t.app.disk_errors, *file);
  std::string expected;
  for (double value : values) {
    writer.write(value);
    // The written file must match format_value exactly, one value per CR LF line.
    expected += format_value(value) + "\r\n";
  }
  writer.finish();
  EXPECT_EQ(file_text(path), expected);

  DataReader reader = open_data_file(t.app, "C:\\VALUES.DAT");
  for (double value : values) {
    ASSERT_FALSE(reader.at_end());
    // Bit patterns are compared so that -0.0 read back as 0.0 would fail.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(reader.read()), std::bit_cast<std::uint64_t>(value));
  }
  EXPECT_TRUE(reader.at_end());
}

// A copied value whose text is already in the number format is copied as it stands:
// the file must come out byte for byte as if every value were formatted again.
TEST(DataWriter, CopyingWritesWhatFormattingWrites) {
  // Hand-picked tokens: leading and trailing zeros, signs, D and E exponents, and digits beyond a
  // double's precision, where the text and the value's formatted text differ.
  std::vector<std::string> tokens = {"0",
                                     "-0",
                                     "0.0",
                                     "00",
                                     "5.",
                                     ".5",
                                     "-.5",
                                     "+1",
                                     "1.50",
                                     "0.5",
                                     "-0.5",
                                     "0.001",
                                     "0.0010",
                                     "0.0009",
                                     "0.00123",
                                     "12345",
                                     "123450",
                                     "99999",
                                     "100000",
                                     "1000000",
                                     "120",
                                     "-120000",
                                     "1e5",
                                     "1D5",
                                     "007",
                                     "0.1",
                                     "-2",
                                     "9007199254740993",
                                     "562949953421311",
                                     "562949953421312",
                                     "5.62949953421311",
                                     "0.30000000000000004",
                                     "123456789012.345",
                                     "1.00000000000000001",
                                     "4.9e-324"};
  std::mt19937_64 random(11);
  for (int i = 0; i < 200000; ++i) {
    // Up to 17 digits, then cut to a random length of at least one.
    std::string digits = std::to_string(random() % 100000000000000000ULL);
    digits.resize(random() % digits.size() + 1);
    // A dot at a random place, the formatted text of a random bit pattern, a value in thousandths,
    // or the bare digits.
    switch (random() % 4) {
      case 0: digits.insert(random() % (digits.size() + 1), "."); break;
      case 1:
        digits = format_value(std::bit_cast<double>((random() >> 2) | 0x3000000000000000ULL));
        break;
      case 2: digits = format_value(static_cast<double>(random() % 2000000) / 1000); break;
      default: break;
    }
    // Formatted text starts with a space for non-negative values; it is dropped so the sign may be
    // added instead.
    if (digits.front() == ' ') digits.erase(0, 1);
    if (digits.front() != '-' && random() % 3 == 0) digits.insert(0, "-");
    tokens.push_back(digits);
  }
  std::string text;
  // Blanks or line ends between tokens, so the copied values are not in whole lines.
  for (const auto& token : tokens) text += token + (random() % 2 ? "\r\n" : " ");

  DiskErrorHandling errors;
  std::string copied, formatted;
  DataReader for_copy(errors, std::make_unique<TextInput>(text, kDataBufferSize));
  StringOutput copied_file(copied);
  DataWriter copying(errors, copied_file);
  while (!for_copy.at_end()) copying.copy(for_copy);
  copying.finish();
  const std::string formatted_text = formatted_copy(text);
  // Sizes first, then a plain true or false, so a mismatch does not print two huge strings.
  ASSERT_EQ(copied.size(), formatted_text.size());
  EXPECT_TRUE(copied == formatted_text);
  // The first nine tokens formatted: 0.0 and 00 become 0, 5. becomes 5, .5 becomes 0.5, +1 becomes
  // 1 and 1.50 becomes 1.5, while -0 keeps its sign.
  const std::string start = " 0\r\n-0\r\n 0\r\n 0\r\n 5\r\n 0.5\r\n-0.5\r\n 1\r\n 1.5\r\n";
  EXPECT_EQ(copied.substr(0, start.size()), start);
  // The same text once more in whole lines, each its own value: copied the rest at once,
  // the lines in the written form taken as blocks.
  std::string lines;
  for (const auto& token : tokens) lines += token + "\r\n";
  const std::string expected = formatted_copy(lines);
  // A chunk of 7 and one of kDataBufferSize - 3 put the block boundaries inside the lines.
  for (size_t chunk : {size_t{7}, kDataBufferSize - 3}) {
    const std::string rest = rest_copy(lines, chunk);
    ASSERT_EQ(rest.size(), expected.size()) << chunk;
    EXPECT_TRUE(rest == expected) << chunk;
  }
}

// Copying the rest at once writes what formatting each value writes, whatever the lines
// hold and however the file is handed out; the reader tells whether the whole file was
// in the written form.
TEST(DataWriter, CopyingTheRestWritesWhatFormattingWrites) {
  // written_form holds only when every line is exactly format_value's text ended by CR LF, with no
  // extra blanks, lines or Ctrl+Z.
  const struct {
    std::string text;
    bool written_form;
  } table[] = {
      {"", true},
      {" 1\r\n-2.5\r\n 0\r\n-0\r\n 100000\r\n 0.00012\r\n", true},
      // Long digits and exponents in the written form: judged by the exact reading.
      {" 0.30000000000000004\r\n 1e+16\r\n 1.5e-05\r\n-1234567890123456\r\n 7\r\n", true},
      {" 9007199254740992\r\n 81.27411953953423\r\n 5e-324\r\n", true},
      {" 1\r\n 2\r\n\x1A", false},
      {" 1\r\n 2\r\n\x1A\x1A\r\n", false},
      {" 1\r\n\t2\r\n 3\r\n", false},
      {"+1\r\n 2\r\n", false},
      {" 1D2\r\n 2\r\n", false},
      {" 1.5d-3\r\n", false},
      {" 007\r\n 2\r\n", false},
      {" 1e5\r\n", false},
      {" 1.50\r\n 2\r\n", false},
      {" 0.10000000000000001\r\n 2\r\n", false},
      {" 1.234500000000000000e+04\r\n", false},
      {" 1\n 2\n", false},
      {" 1\r\n 2", false},
      {" 1\r\n 2\r\n\r\n", false},
      {"\r\n 1\r\n", false},
      {" 1 2\r\n 3\r\n", false},
      {"  1\r\n", false},
      {"1\r\n", false},
      {" 1\r\r\n 2\r\n", false},
      {" -1\r\n", false},
      {" 1 \r\n", false},
      {std::string(70000, ' ') + "1\r\n 2\r\n", false},
      {" 1.5\r\n " + std::string(300, '7') + "\r\n 2\r\n", false},
  };
  for (const auto& row : table) {
    // Whatever the text's form, copy_rest must give what formatting each value gives.
    const std::string expected = formatted_copy(row.text);
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{8}, kDataBufferSize}) {
      EXPECT_EQ(rest_copy(row.text, chunk), expected)
          << '"' << row.text.substr(0, 40) << "\" " << chunk;
      DiskErrorHandling errors;
      DataReader reader(errors, std::make_unique<TextInput>(row.text, chunk));
      // A non-empty written_run consumed a run of lines in the written form; otherwise one value
      // is read, until the end.
      for (;;) {
        if (!reader.written_run().empty()) continue;
        if (reader.at_end()) break;
        reader.read();
      }
      // Judged only after the whole file is read, so it covers every line, not just those taken as
      // runs.
      EXPECT_EQ(reader.written_form(), row.written_form)
          << '"' << row.text.substr(0, 40) << "\" " << chunk;
    }
  }
}

TEST(DataFile, OpeningWhatIsNotADataFileFails) {
  TestApp t;
  std::filesystem::create_directory(t.dir.path() / "DIR");
  write_file(t.dir.path() / "SALES", " 1\r\n");
  // A trailing dot names the file SALES with no extension.
  EXPECT_EQ(open_data_file(t.app, "C:\\SALES.").read(), 1);
  // A missing file, a missing directory, a directory, and an unknown drive.
  for (const char* path : {"C:\\MISSING.DAT", "C:\\NODIR\\SALES.", "C:\\DIR", "Q:\\SALES."}) {
    EXPECT_THROW(open_data_file(t.app, path), DiskError) << path;
  }
}

TEST(DataWriter, RefusesWhatCouldNotBeReadBack) {
  TestApp t;
  auto file = t.new_file("X.DAT");
  DataWriter writer(t.app.disk_errors, *file);
  // Infinity and NaN are refused, since the reader would not take their text back.
  EXPECT_THROW(writer.write(std::numeric_limits<double>::infinity()), DiskError);
  EXPECT_THROW(writer.write(std::nan("")), DiskError);
}

TEST(DataFile, FailedReadWriteOrSyncIsADiskError) {
  // Each row fails one operation: the second read, the second write, or the first sync.
  const std::pair<FileOp, int> table[] = {{FileOp::read, 2}, {FileOp::write, 2}, {FileOp::sync, 1}};
  for (const auto& [op, k] : table) {
    auto owned = std::make_unique<FaultyFileSystem>();
    FaultyFileSystem& fs = *owned;
    TestApp t(std::move(owned));
    fs.fail_at(op, k);
    // Two hundred thousand blanks before the value take several reads, so a second read is sure to
    // be asked for.
    write_file(t.dir.path() / "IN.DAT", std::string(200000, ' ') + "1");
    const auto run = [&] {
      DataReader reader = open_data_file(t.app, "C:\\IN.DAT");
      auto file = t.new_file("OUT.DAT");
      ASSERT_TRUE(file);
      DataWriter writer(t.app.disk_errors, *file);
      while (!reader.at_end()) writer.write(reader.read());
      // Twenty thousand more values make several writes, and finish brings the sync.
      for (int i = 0; i < 20000; ++i) writer.write(i);
      writer.finish();
    };
    EXPECT_THROW(run(), DiskError) << static_cast<int>(op);
    // The DiskError must come from the operation that was made to fail, not from another.
    EXPECT_EQ(fs.failed(), op);
  }
}

}  // namespace
}  // namespace korvanel
