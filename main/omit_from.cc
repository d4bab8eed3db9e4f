#include "omit_from.h"

#include <cstdint>
#include <optional>
#include <string>

#include "data_file.h"
#include "field.h"
#include "file_spec_form.h"
#include "messages.h"
#include "number_format.h"
#include "record_number_field.h"
#include "rewrite.h"
#include "screen.h"

namespace korvanel {
namespace {

// The most values a file may hold for Omit From to take it.
constexpr std::int64_t kCapacity = 8000;

constexpr std::string_view kFromLabel = "Delete from Record Number:    ";
constexpr std::string_view kThroughLabel = "Delete through Record Number: ";
constexpr int kFromRow = 11;
constexpr int kThroughRow = 14;
constexpr int kNumberColumn = 31;

constexpr std::string_view kContains = "FILE CONTAINS ";
constexpr std::string_view kRecords = " RECORDS";
constexpr int kContainsRow = 7;
constexpr std::string_view kDeletionFrom = "        DELETION FROM ";
constexpr std::string_view kCompleted = " COMPLETED";
constexpr int kCompletedRow = 7;

// The values of the data file as counted, and which version of the file was counted.
struct Count {
  std::optional<std::int64_t> values;  // nothing when the file holds more than the capacity
  FileStatus file;
};

// Counts the values of the data file, reading each before testing for the end, so that a
// file with no value at all fails on its first read.
Count count_values(App& app, const FileSpec& spec) {
  check_changeable(app, spec.full_path);
  DataReader data = open_data_file(app, spec.full_path);
  if (!data.opened_as()) app.disk_errors.fail();
  Count count{0, *data.opened_as()};
  for (;;) {
    data.read();
    ++*count.values;
    if (data.at_end()) return count;
    if (*count.values >= kCapacity) return {std::nullopt, count.file};
  }
}

[[noreturn]] void refuse(Console& console, std::string_view first, std::string_view second) {
  message_box_wait(console, first, second);
  throw ProgramRestart{};
}

struct CheckedFile {
  std::int64_t records;
  FileStatus file;  // the version checked: the deletion must find it unchanged
};

// The number of records in the file, after the boxes that refuse it.
CheckedFile check_file(App& app, const FileSpec& spec) {
  // The form stays on the screen while the file is read.
  help_line(app.console, messages::kCheckingFileHelp, true);
  app.console.update();
  const Count count = count_values(app, spec);
  if (!count.values) refuse(app.console, messages::kCapacity1, messages::kCapacity2);
  const RecordCount records = count_records(*count.values, spec.fields_per_record);
  if (!records.whole_records()) refuse(app.console, messages::kMismatch1, messages::kMismatch2);
  return {records.whole, count.file};
}

void draw_record_range(Console& console, std::int64_t records) {
  new_screen(console);
  console.print_line("");
  console.print_line(kOmitFromHeading);
  console.print_line(std::string(kOmitFromHeading.size(), '-'));
  for (int row = 4; row < kContainsRow; ++row) console.print_line("");
  console.print_line(std::string(kContains) + format_value(static_cast<double>(records)) +
                     std::string(kRecords));
  for (int row = kContainsRow + 1; row < kFromRow; ++row) console.print_line("");
  print_field(console, kFromLabel, RecordNumberField::kTemplate);
  console.print_line("");
  for (int row = kFromRow + 1; row < kThroughRow; ++row) console.print_line("");
  print_field(console, kThroughLabel, RecordNumberField::kTemplate);
  console.print_line("");
  help_line(console, messages::kFormHelp, false);
}

struct RecordRange {
  std::int64_t first;
  std::int64_t last;
};

// Edits the two record numbers until F10 finds a range of the file's records.
RecordRange choose_range(Console& console, std::int64_t records) {
  RecordNumberField from(kFromRow, kNumberColumn);
  RecordNumberField through(kThroughRow, kNumberColumn);
  run_form(console, {&from, &through}, {}, [&]() -> std::optional<size_t> {
    const std::int64_t f = from.value();
    const std::int64_t t = through.value();
    if (f == 0 || f > records || t > records || f > t) {
      console.beep();
      return 1;
    }
    return std::nullopt;
  });
  return {from.value(), through.value()};
}

void delete_records(App& app, const FileSpec& spec, const CheckedFile& checked, RecordRange range) {
  message_box(app.console, messages::kDeleting, messages::kBlankHelp);
  rewrite_data_file(
      app, spec.full_path,
      [&](DataReader& data, DataWriter& temporary) {
        omit_from_passes(data, temporary, spec.fields_per_record, range.first, range.last);
      },
      &checked.file);
}

[[noreturn]] void completed(Console& console, std::string_view full_path) {
  new_screen(console);
  console.place(kCompletedRow, 1);
  console.print(std::string(kDeletionFrom) + std::string(full_path) + std::string(kCompleted));
  help_line(console, messages::kPressAnyKeyToContinue, true);
  console.wait_key();
  throw ProgramRestart{};
}

}  // namespace

void omit_from_passes(DataReader& data, DataWriter& temporary, int fields, std::int64_t first,
                      std::int64_t last) {
  // The first two passes make no end test: a record range the file does not hold is a
  // read past the end, which is the disk error.
  for (std::int64_t i = 0; i < (first - 1) * fields; ++i) temporary.copy(data);
  for (std::int64_t i = 0; i < (last - first + 1) * fields; ++i) data.read();
  while (!data.at_end()) temporary.copy(data);
}

void omit_from(App& app) {
  const FileSpec spec = file_spec_form(app, kOmitFromHeading);
  // No pause before the file is read: on these machines it would only delay the check.
  const CheckedFile checked = check_file(app, spec);
  draw_record_range(app.console, checked.records);
  const RecordRange range = choose_range(app.console, checked.records);
  delete_records(app, spec, checked, range);
  completed(app.console, spec.full_path);
}

}  // namespace korvanel
