// The data-file reader over arbitrary bytes, handed out in chunks whose sizes come from
// the input (as a pipe or a slow disk hands them out). The values read, and whether the
// file is readable, must not depend on the chunking, must be what a plain reference
// reader makes of the bytes, and copying them must write what formatting them writes.
//
// Input: one byte n, then (n % 8) + 1 chunk-size bytes, one byte p, then the file's
// bytes. A p from 0xC0 puts blanks before them, so many that the bytes straddle the end
// of the reader's first buffer.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data_file.h"
#include "fuzz_check.h"
#include "number_format.h"
#include "string_output.h"

namespace {

using korvanel::testing::StringOutput;

using namespace korvanel;

class ChunkedInput : public InputFile {
 public:
  ChunkedInput(std::string_view bytes, std::vector<size_t> chunks)
      : bytes_(bytes), chunks_(std::move(chunks)) {}
  ssize_t read(char* buffer, size_t size) override {
    const size_t n = std::min({size, chunks_[next_++ % chunks_.size()], bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }

 private:
  std::string_view bytes_;
  std::vector<size_t> chunks_;
  size_t next_ = 0;
  size_t at_ = 0;
};

// The values read (as bit patterns) up to the end or the first failure.
struct Reading {
  std::vector<std::uint64_t> values;
  bool readable = true;
  bool operator==(const Reading&) const = default;
};

std::unique_ptr<InputFile> input(std::string_view bytes, std::vector<size_t> chunks) {
  return std::make_unique<ChunkedInput>(bytes, std::move(chunks));
}

// An end test before every read, as the rewrites do.
Reading read_tested(std::string_view bytes, std::vector<size_t> chunks) {
  DiskErrorHandling errors;
  DataReader reader(errors, input(bytes, std::move(chunks)));
  Reading reading;
  try {
    while (!reader.at_end()) reading.values.push_back(std::bit_cast<std::uint64_t>(reader.read()));
  } catch (const DiskError&) {
    reading.readable = false;
  }
  return reading;
}

// Reads with no end test until the read past the end fails, as a count of values does.
std::vector<std::uint64_t> read_untested(std::string_view bytes, std::vector<size_t> chunks) {
  DiskErrorHandling errors;
  DataReader reader(errors, input(bytes, std::move(chunks)));
  std::vector<std::uint64_t> values;
  try {
    for (;;) values.push_back(std::bit_cast<std::uint64_t>(reader.read()));
  } catch (const DiskError&) {
  }
  return values;
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The file as its description reads: values separated by blanks, tabs and line ends,
// each a decimal with an optional sign and an exponent written with E or D, no longer
// than kMaxValueToken and in range; a Ctrl+Z ends the file when only separators and more
// Ctrl+Z follow it.
Reading reference(std::string_view bytes) {
  Reading reading;
  const size_t end_mark = bytes.find('\x1A');
  const std::string_view values = bytes.substr(0, end_mark);
  size_t i = 0;
  for (;;) {
    while (i < values.size() && is_separator(values[i])) ++i;
    if (i == values.size()) break;
    size_t j = i;
    while (j < values.size() && !is_separator(values[j])) ++j;
    std::string token(values.substr(i, j - i));
    i = j;
    const auto value = token.size() <= kMaxValueToken ? parse_value(token) : std::nullopt;
    // parse_value is checked against strtod by the number fuzzer.
    if (!value) {
      reading.readable = false;
      return reading;
    }
    reading.values.push_back(std::bit_cast<std::uint64_t>(*value));
  }
  if (end_mark != std::string_view::npos) {
    for (char c : bytes.substr(end_mark)) {
      if (!is_separator(c) && c != '\x1A') reading.readable = false;
    }
  }
  return reading;
}

// Copying the values of a readable file, one by one or the rest at once (lines in the
// written form as blocks), writes what formatting each value writes; the reader says the
// file was all in the written form exactly when it is what formatting writes.
void check_copy(std::string_view bytes, const Reading& reading, const std::vector<size_t>& chunks) {
  DiskErrorHandling errors;
  std::string copied;
  DataReader reader(errors, input(bytes, {kDataBufferSize}));
  StringOutput output(copied);
  DataWriter writer(errors, output);
  while (!reader.at_end()) writer.copy(reader);
  writer.finish();
  std::string formatted;
  for (std::uint64_t bits : reading.values) {
    formatted += format_value(std::bit_cast<double>(bits)) + "\r\n";
  }
  FUZZ_CHECK(copied == formatted);

  std::string rest;
  DataReader chunked(errors, input(bytes, chunks));
  StringOutput rest_output(rest);
  DataWriter rest_writer(errors, rest_output);
  rest_writer.copy_rest(chunked);
  rest_writer.finish();
  FUZZ_CHECK(rest == formatted);
  FUZZ_CHECK(chunked.written_form() == (bytes == formatted));
}

size_t chunk_size(std::uint8_t byte) {
  static constexpr size_t kLarge[] = {
      511, 4096, kDataBufferSize - 1, kDataBufferSize, kDataBufferSize + 1, 1 << 20};
  return byte < 250 ? byte + 1u : kLarge[byte - 250];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const size_t count = data[0] % 8 + 1;
  if (size < 2 + count) return 0;
  std::vector<size_t> chunks;
  for (size_t i = 1; i <= count; ++i) chunks.push_back(chunk_size(data[i]));
  const std::uint8_t p = data[1 + count];
  std::string file(p < 0xC0 ? 0 : kDataBufferSize - 64 * (p - 0xC0u), ' ');
  file.append(reinterpret_cast<const char*>(data) + 2 + count, size - 2 - count);
  const std::string_view bytes = file;

  const Reading whole = read_tested(bytes, {kDataBufferSize});
  FUZZ_CHECK(read_tested(bytes, chunks) == whole);
  FUZZ_CHECK(whole == reference(bytes));
  // Without end tests the same values come, and then a failure.
  FUZZ_CHECK(read_untested(bytes, chunks) == whole.values);
  if (whole.readable) check_copy(bytes, whole, chunks);
  return 0;
}
