#include "view_file.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "control_flow.h"
#include "data_file.h"
#include "field.h"
#include "record_number_field.h"
#include "record_pages.h"
#include "screen.h"
#include "utf8.h"
#include "utility_frame.h"
#include "value_cell.h"

namespace korvanel {
namespace {

constexpr Introduction kIntroduction = {
    "VIEW",
    {"This feature shows the records of a NUMERIC, KORVANEL file, ",
     "a page at a time. The file is NOT altered. ", ""},
    29,
    13,
    16,
    22,
    8,
    33};

constexpr std::string_view kTitle = "VIEW FILE";
constexpr int kFileNameRow = 10;
constexpr int kFieldsPerRecordRow = 13;

// The viewer: the path underlined, the headings underlined, a page of records, the
// status row and the help line.
constexpr int kPathRow = 1;
constexpr int kHeadingRow = 4;
constexpr int kFirstRecordRow = 6;
constexpr int kRecordsPerPage = 16;
constexpr int kStatusRow = 23;
constexpr int kRecordWidth = 11;  // "999,999,999"
// The longest text of a double in the number format is 24 characters; one blank more
// keeps it apart from the column on its left.
constexpr int kWidestValueColumn = 25;

constexpr std::string_view kRecordHeading = "Record";
constexpr std::string_view kFieldHeading = "Field ";
constexpr std::string_view kRecordsShown = "Records ";
constexpr std::string_view kRecordShown = "Record ";
constexpr std::string_view kTo = " to ";
constexpr std::string_view kOf = " of ";
constexpr std::string_view kNoRecords = "The file holds no records";
constexpr std::string_view kIncomplete = "   The last record is incomplete";
constexpr std::string_view kShowRecordLabel = "Show Record Number: ";

constexpr std::string_view kViewHelp =
    "  <PgDn> Next   <PgUp> Previous   <Home> First   <F10> Record   <End> Recycle   ";
static_assert(kViewHelp.size() == 80);
constexpr std::string_view kShowRecordHelp =
    "      <Del> Clear Field          <End> Recycle          <F10> Show Record       ";
static_assert(kShowRecordHelp.size() == 80);
// The help-line message that ends the view: the first part, the record number, the
// second part, blanks, then the last part, 80 characters in all.
constexpr std::string_view kUnreadable1 = "   RECORD ";
constexpr std::string_view kUnreadable2 = " HOLDS A VALUE THAT CANNOT BE READ";
constexpr std::string_view kUnreadablePressAnyKey = "PRESS ANY KEY   ";
static_assert(kUnreadable1.size() + 13 + kUnreadable2.size() + kUnreadablePressAnyKey.size() <= 80);

// Values counted ahead between two looks at the keyboard: well under a millisecond.
constexpr std::int64_t kCountStep = 16384;

// "1,234,567"
std::string grouped(std::int64_t number) {
  std::string digits = std::to_string(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

std::string right_aligned(std::string_view text, int width) {
  const int length = utf8::length(text);
  return std::string(static_cast<std::size_t>(std::max(0, width - length)), ' ') +
         std::string(text);
}

class Viewer {
 public:
  Viewer(Console& console, DataReader& data, std::string path, int fields)
      : console_(console),
        data_(data),
        path_(std::move(path)),
        fields_(fields),
        column_width_(std::min(kWidestValueColumn, (kScreenColumns - kRecordWidth) / fields)),
        pages_(data, fields, kRecordsPerPage) {}

  [[noreturn]] void run() {
    show(*pages_.page(0));
    for (;;) {
      switch (next_key().kind) {
        case Key::Kind::PgDn:
          if (page_.last) {
            console_.beep();
          } else {
            show(*pages_.page(page_.index + 1));
          }
          break;
        case Key::Kind::PgUp:
          if (page_.index == 0) {
            console_.beep();
          } else {
            show(*pages_.page(page_.index - 1));
          }
          break;
        case Key::Kind::Home:
          show(*pages_.page(0));
          break;
        case Key::Kind::F10:
          show(ask_record());
          break;
        case Key::Kind::End:
          throw ProgramRestart{};
        default:
          break;
      }
    }
  }

 private:
  // The next key; while none is waiting, the records are counted on, so that the total
  // comes without delaying a key.
  Key next_key() {
    while (!pages_.counted()) {
      if (auto key = console_.read_key()) return *key;
      if (pages_.count_ahead(kCountStep)) draw_status();
    }
    return console_.wait_key();
  }

  std::string record_row(const PageRecord& record) const {
    std::string number = grouped(record.number);
    if (static_cast<int>(number.size()) > kRecordWidth) number = std::to_string(record.number);
    std::string row = right_aligned(number, kRecordWidth);
    for (int f = 0; f < record.fields; ++f) {
      row += right_aligned(
          value_text_within(record.values[static_cast<std::size_t>(f)], column_width_ - 1),
          column_width_);
    }
    return row;
  }

  void draw_headings() {
    std::string headings = right_aligned(kRecordHeading, kRecordWidth);
    std::string rules = right_aligned(std::string(kRecordHeading.size(), '-'), kRecordWidth);
    for (int f = 1; f <= fields_; ++f) {
      const std::string heading = std::string(kFieldHeading) + std::to_string(f);
      headings += right_aligned(heading, column_width_);
      rules += right_aligned(std::string(heading.size(), '-'), column_width_);
    }
    console_.print_at(kHeadingRow, 1, headings);
    console_.print_at(kHeadingRow + 1, 1, rules);
  }

  std::string status() const {
    const auto total = pages_.total_records();
    if (total && *total == 0) return std::string(kNoRecords);
    const auto& records = page_.records;
    std::string text;
    if (records.size() == 1) {
      text = std::string(kRecordShown) + grouped(records.front().number);
    } else if (records.size() > 1) {
      text = std::string(kRecordsShown) + grouped(records.front().number) + std::string(kTo) +
             grouped(records.back().number);
    }
    if (total && !records.empty()) text += std::string(kOf) + grouped(*total);
    return text;
  }

  void draw_status() {
    console_.set_colours(Colours::Normal);
    console_.print_at(kStatusRow, 1, std::string(kScreenColumns, ' '));
    const std::string text = status();
    console_.print_at(kStatusRow, 1, text);
    if (pages_.incomplete_last_record() > 0) {
      // Only past a thousand million records would the note not fit: it never wraps
      // onto the help line.
      console_.set_colours(Colours::Bright);
      console_.print(kIncomplete.substr(
          0, kScreenColumns - std::min<std::size_t>(text.size(), kScreenColumns)));
    }
  }

  // Draws the page; a page that ends at a value that cannot be read ends the view there.
  // A file written to since it was opened is the disk error: the pages known would show
  // records it may no longer hold.
  void show(Page page) {
    data_.expect_unchanged();
    page_ = std::move(page);
    new_screen(console_);
    console_.print_at(kPathRow, 1, path_);
    console_.print_at(kPathRow + 1, 1, std::string(utf8::length(path_), '-'));
    draw_headings();
    int row = kFirstRecordRow;
    for (const auto& record : page_.records) console_.print_at(row++, 1, record_row(record));
    draw_status();
    help_line(console_, kViewHelp, true);
    if (page_.unreadable_record) {
      std::string message =
          std::string(kUnreadable1) + grouped(*page_.unreadable_record) + std::string(kUnreadable2);
      message.resize(kScreenColumns - kUnreadablePressAnyKey.size(), ' ');
      console_.beep();
      help_line(console_, message + std::string(kUnreadablePressAnyKey), true);
      console_.wait_key();
      throw ProgramRestart{};
    }
  }

  // The page that holds a record, or where the values end in a value that cannot be read
  // before it; nothing when the file holds no such record.
  std::optional<Page> page_holding(std::int64_t record) {
    if (record < 1) return std::nullopt;
    auto page = pages_.page(pages_.page_of(record));
    if (!page) {
      const auto unreadable = pages_.unreadable_record();
      if (!unreadable || *unreadable > record) return std::nullopt;
      return pages_.page(pages_.page_of(*unreadable));
    }
    if (page->unreadable_record) return page;
    if (page->records.empty() || page->records.back().number < record) return std::nullopt;
    return page;
  }

  // The record number typed on the status row; a number the file does not hold beeps.
  Page ask_record() {
    console_.set_colours(Colours::Normal);
    console_.print_at(kStatusRow, 1, std::string(kScreenColumns, ' '));
    console_.place(kStatusRow, 1);
    print_field(console_, kShowRecordLabel, RecordNumberField::kTemplate);
    help_line(console_, kShowRecordHelp, false);
    RecordNumberField field(kStatusRow, static_cast<int>(kShowRecordLabel.size()) + 1);
    std::optional<Page> found;
    run_form(console_, {&field}, {}, [&]() -> std::optional<std::size_t> {
      // F10 with no number typed goes back to the page shown.
      found = field.value() == 0 ? std::optional<Page>(page_) : page_holding(field.value());
      if (found) return std::nullopt;
      console_.beep();
      return 0;
    });
    return std::move(*found);
  }

  Console& console_;
  DataReader& data_;
  std::string path_;
  int fields_;
  int column_width_;
  RecordPages pages_;
  Page page_;
};

}  // namespace

void view_program(App& app) {
  introduction_screen(app, kIntroduction);
  UtilityForm form(app.console, kTitle, {{"File Name: ", kFileNameRow}}, kFieldsPerRecordRow);
  form.run();
  app.disk_errors.arm();
  const std::string path = form.full_path(0);
  DataReader data = open_data_file(app, path);
  Viewer(app.console, data, path, form.fields_per_record()).run();
}

}  // namespace korvanel
