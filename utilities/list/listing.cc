#include "listing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "data_file.h"
#include "number_format.h"
#include "paths.h"
#include "safe_replacement.h"
#include "utf8.h"

namespace korvanel {
namespace {

constexpr std::string_view kRecordHeading = "RECORD";
constexpr std::string_view kFieldHeading = "FIELD ";
constexpr std::string_view kRecords = " RECORDS OF ";
constexpr std::string_view kRecord = " RECORD OF ";
constexpr std::string_view kFields = " FIELDS";
constexpr std::string_view kField = " FIELD";
constexpr std::string_view kPage = "PAGE ";
constexpr std::string_view kOf = " OF ";
constexpr std::string_view kColumnGap = "  ";
constexpr char kFormFeed = '\f';

// Path and date, counts and page number, a blank line, headings, their underlining.
constexpr int kHeaderLines = 5;
constexpr std::uint64_t kRecordsPerPage = kPageLines - kHeaderLines;
// The header's right-hand parts end here, or at the end of a wider table.
constexpr size_t kPaperWidth = 80;

// The values of a data file one after another, each as the writer writes it: lines
// already in the written form as they stand, any other value formatted.
class ValueTexts {
 public:
  explicit ValueTexts(DataReader& data) : data_(data) {}

  // The next value's text; false when the values have ended.
  bool next(std::string_view& text) {
    if (line_ == run_end_) {
      const std::string_view run = data_.written_run();
      if (run.empty()) return read(text);
      line_ = run.data();
      run_end_ = line_ + run.size();
    }
    // Every line of a run ends in CR LF.
    const char* end = line_;
    while (*end != '\r') ++end;
    text = std::string_view(line_, static_cast<size_t>(end - line_));
    line_ = end + 2;
    return true;
  }

 private:
  bool read(std::string_view& text) {
    if (data_.at_end()) return false;
    std::string_view written;
    const double value = data_.read(written);
    char* at = formatted_;
    if (!written.empty() && written.size() < kMaxValueText) {
      if (written.front() != '-') *at++ = ' ';
      at = std::copy(written.begin(), written.end(), at);
    } else {
      at = write_value_text(at, value);
    }
    text = std::string_view(formatted_, static_cast<size_t>(at - formatted_));
    return true;
  }

  DataReader& data_;
  const char* line_ = nullptr;
  const char* run_end_ = nullptr;
  char formatted_[kMaxValueText + 1];
};

// What the first pass learns of the data file.
struct Survey {
  FileStatus opened_as;
  std::uint64_t values = 0;
  std::array<size_t, kMaxFieldsPerRecord> widths{};  // the widest value text of each field
};

Survey survey(Storage& storage, std::string_view data_path, int fields) {
  DataReader data = open_data_file(storage, data_path);
  // Without it the second pass could not tell that it reads the same file.
  if (!data.opened_as()) storage.disk_errors.fail();
  Survey result{*data.opened_as()};
  ValueTexts texts(data);
  size_t field = 0;
  for (std::string_view text; texts.next(text);) {
    result.widths[field] = std::max(result.widths[field], text.size());
    if (++field == static_cast<size_t>(fields)) field = 0;
    ++result.values;
  }
  data.expect_unchanged();
  // A listing is of whole records only.
  if (!count_records(static_cast<std::int64_t>(result.values), fields).whole_records()) {
    storage.disk_errors.fail();
  }
  return result;
}

void pad_left(std::string& line, std::string_view text, size_t width) {
  const size_t length = static_cast<size_t>(utf8::length(text));
  if (length < width) line.append(width - length, ' ');
  line += text;
}

// `left`, then `right` ending at `width`, at least two blanks between them.
std::string both_ends(std::string_view left, std::string_view right, size_t width) {
  std::string line(left);
  const size_t used = static_cast<size_t>(utf8::length(left) + utf8::length(right));
  line.append(used + 2 <= width ? width - used : 2, ' ');
  line += right;
  return line;
}

// A record's number, right-aligned in its column, counted up in place.
class RecordNumber {
 public:
  explicit RecordNumber(size_t width) : text_(width, ' ') { text_.back() = '1'; }
  std::string_view text() const { return text_; }
  void next() {
    // The column is as wide as the last record's number: a carry always finds room.
    size_t at = text_.size() - 1;
    while (text_[at] == '9') text_[at--] = '0';
    text_[at] = text_[at] == ' ' ? '1' : static_cast<char>(text_[at] + 1);
  }

 private:
  std::string text_;
};

class Layout {
 public:
  Layout(std::string_view data_path, int fields, const Survey& survey, const std::tm& when)
      : fields_(static_cast<size_t>(fields)) {
    records_ = survey.values / fields_;
    pages_ = std::max<std::uint64_t>(1, (records_ + kRecordsPerPage - 1) / kRecordsPerPage);
    record_width_ = std::max(kRecordHeading.size(), std::to_string(records_).size());
    line_width_ = record_width_ + 1;
    for (size_t f = 0; f < fields_; ++f) {
      widths_[f] = std::max(kFieldHeading.size() + 1, survey.widths[f]);
      line_width_ += kColumnGap.size() + widths_[f];
    }
    width_ = std::max(kPaperWidth, line_width_ - 1);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &when);
    top_ = both_ends(data_path, date, width_) + "\n";
    counts_ = std::to_string(records_) + std::string(records_ == 1 ? kRecord : kRecords) +
              std::to_string(fields_) + std::string(fields_ == 1 ? kField : kFields);
    std::string headings;
    std::string rule;
    pad_left(headings, kRecordHeading, record_width_);
    rule.append(record_width_ - kRecordHeading.size(), ' ').append(kRecordHeading.size(), '-');
    for (size_t f = 0; f < fields_; ++f) {
      const std::string heading = std::string(kFieldHeading) + std::to_string(f + 1);
      headings += kColumnGap;
      pad_left(headings, heading, widths_[f]);
      rule += kColumnGap;
      rule.append(widths_[f] - heading.size(), ' ').append(heading.size(), '-');
    }
    headings_ = "\n" + headings + "\n" + rule + "\n";
  }

  std::uint64_t records() const { return records_; }
  size_t record_width() const { return record_width_; }

  // The page's first lines: only the page number changes from page to page.
  void header(BufferedOutput& out, std::uint64_t page) const {
    out.write(top_);
    const std::string page_number =
        std::string(kPage) + std::to_string(page) + std::string(kOf) + std::to_string(pages_);
    out.write(both_ends(counts_, page_number, width_));
    out.write("\n");
    out.write(headings_);
  }

  // One record's line: its number, then its values read from `texts`. False where they
  // are not what the first pass found.
  bool record(BufferedOutput& out, const RecordNumber& number, ValueTexts& texts) const {
    char* const start = out.room(line_width_);
    char* at = std::copy_n(number.text().data(), record_width_, start);
    for (size_t f = 0; f < fields_; ++f) {
      std::string_view text;
      // The same file gives the same texts as the first pass measured.
      if (!texts.next(text) || text.size() > widths_[f]) return false;
      // Value texts are ASCII: a byte is a column.
      at = std::fill_n(at, kColumnGap.size() + widths_[f] - text.size(), ' ');
      at = std::copy(text.begin(), text.end(), at);
    }
    *at++ = '\n';
    out.wrote(at);
    return true;
  }

 private:
  size_t fields_;
  std::uint64_t records_;
  std::uint64_t pages_;
  size_t record_width_;
  size_t line_width_;  // the longest a record's line can be, its line end included
  std::array<size_t, kMaxFieldsPerRecord> widths_{};
  size_t width_;
  std::string top_;
  std::string counts_;
  std::string headings_;
};

}  // namespace

std::string listing_path(std::string_view directory, std::string_view name) {
  return full_path(directory, name, "LST");
}

void write_listing(Storage& storage, std::string_view data_path, std::string_view listing_path,
                   int fields, const std::tm& when) {
  if (fields < 1 || fields > static_cast<int>(kMaxFieldsPerRecord)) storage.disk_errors.fail();
  const Survey first = survey(storage, data_path, fields);
  const Layout layout(data_path, fields, first, when);

  SafeReplacement replacement(storage, listing_path, "LST");
  DataReader data = open_data_file(storage, data_path);
  if (!data.opened_as() || !data.opened_as()->same_version(first.opened_as)) {
    storage.disk_errors.fail();  // changed since it was counted
  }
  // The listing's name leads to the data file itself (a link): never replace it.
  if (replacement.target() && replacement.target()->identity == first.opened_as.identity) {
    storage.disk_errors.fail();
  }
  BufferedOutput out(storage.disk_errors,
                     replacement.begin(replacement.attributes_for_copy(first.opened_as.mode)));
  ValueTexts texts(data);
  RecordNumber number(layout.record_width());
  for (std::uint64_t record = 1, page = 1; record <= layout.records() || page == 1; ++page) {
    if (page > 1) out.write(std::string_view(&kFormFeed, 1));
    layout.header(out, page);
    for (std::uint64_t n = 0; n < kRecordsPerPage && record <= layout.records(); ++n, ++record) {
      if (!layout.record(out, number, texts)) storage.disk_errors.fail();
      number.next();
    }
  }
  if (std::string_view more; texts.next(more)) storage.disk_errors.fail();
  out.finish();
  data.expect_unchanged();
  replacement.commit(SafeReplacement::Commit::Replace);
}

}  // namespace korvanel
