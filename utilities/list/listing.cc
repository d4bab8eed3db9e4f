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
  char text[kMaxValueText];
  size_t field = 0;
  while (!data.at_end()) {
    const size_t length = static_cast<size_t>(write_value_text(text, data.read()) - text);
    result.widths[field] = std::max(result.widths[field], length);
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

class Layout {
 public:
  Layout(std::string_view data_path, int fields, const Survey& survey, const std::tm& when)
      : path_(data_path), fields_(static_cast<size_t>(fields)) {
    records_ = survey.values / fields_;
    pages_ = std::max<std::uint64_t>(1, (records_ + kRecordsPerPage - 1) / kRecordsPerPage);
    record_width_ = std::max(kRecordHeading.size(), std::to_string(records_).size());
    size_t table = record_width_;
    for (size_t f = 0; f < fields_; ++f) {
      widths_[f] = std::max(kFieldHeading.size() + 1, survey.widths[f]);
      table += kColumnGap.size() + widths_[f];
    }
    width_ = std::max(kPaperWidth, table);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &when);
    date_ = date;
    counts_ = std::to_string(records_) + std::string(records_ == 1 ? kRecord : kRecords) +
              std::to_string(fields_) + std::string(fields_ == 1 ? kField : kFields);
  }

  std::uint64_t records() const { return records_; }
  size_t fields() const { return fields_; }

  std::string header(std::uint64_t page) const {
    std::string text = both_ends(path_, date_, width_) + "\n";
    const std::string page_number =
        std::string(kPage) + std::to_string(page) + std::string(kOf) + std::to_string(pages_);
    text += both_ends(counts_, page_number, width_) + "\n\n";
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
    return text + headings + "\n" + rule + "\n";
  }

  // Appends one record's line: its number, then its values read from `data`.
  void record(std::string& line, std::uint64_t number, DataReader& data) const {
    pad_left(line, std::to_string(number), record_width_);
    char text[kMaxValueText];
    for (size_t f = 0; f < fields_; ++f) {
      const std::string_view value(text,
                                   static_cast<size_t>(write_value_text(text, data.read()) - text));
      line += kColumnGap;
      pad_left(line, value, widths_[f]);
    }
    line += '\n';
  }

 private:
  std::string path_;
  size_t fields_;
  std::uint64_t records_;
  std::uint64_t pages_;
  size_t record_width_;
  std::array<size_t, kMaxFieldsPerRecord> widths_{};
  size_t width_;
  std::string date_;
  std::string counts_;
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
  std::string line;
  for (std::uint64_t record = 1, page = 1; record <= layout.records() || page == 1; ++page) {
    if (page > 1) out.write(std::string_view(&kFormFeed, 1));
    out.write(layout.header(page));
    for (std::uint64_t n = 0; n < kRecordsPerPage && record <= layout.records(); ++n, ++record) {
      line.clear();
      layout.record(line, record, data);
      out.write(line);
    }
  }
  if (!data.at_end()) storage.disk_errors.fail();
  out.finish();
  data.expect_unchanged();
  replacement.commit(SafeReplacement::Commit::Replace);
}

}  // namespace korvanel
