#include "view_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "control_flow.h"
#include "data_file.h"
#include "field.h"
#include "fields_per_record_field.h"
#include "figures_screen.h"
#include "file_survey.h"
#include "number_format.h"
#include "record_finder.h"
#include "record_number_field.h"
#include "record_pages.h"
#include "screen.h"
#include "shape_screen.h"
#include "text_field.h"
#include "utility_frame.h"
#include "value_histogram.h"
#include "view_layout.h"

namespace korvanel {
namespace {

using view_layout::kStatusRow;
using view_layout::right_aligned;

constexpr Introduction kIntroduction = {
    .title = "VIEW",
    .text = {"This feature shows the records of a NUMERIC, KORVANEL file, ",
             "a page at a time. The file is NOT altered. ", ""}};

constexpr std::string_view kTitle = "VIEW FILE";
constexpr int kFileNameRow = 10;
constexpr int kFieldsPerRecordRow = 13;

// The viewer: the path underlined, the headings underlined, a page of records, the
// status row and the help line.
constexpr int kHeadingRow = 4;
constexpr int kFirstRecordRow = 6;
constexpr int kRecordsPerPage = 16;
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

// Function keys, each also typed as Esc and its digit on a terminal without them.
constexpr int kFindKey = 2;
constexpr int kFiguresKey = 3;
constexpr int kChartKey = 4;
constexpr int kHistogramKey = 5;
constexpr int kLastPageKey = 9;

constexpr std::string_view kViewHelp =
    " F2 Find  F3 Figures  F4 Chart  F9 Last  F10 Record  PgDn PgUp Home  End Recycle";
static_assert(kViewHelp.size() == 80);
constexpr std::string_view kShowRecordHelp =
    "      <Del> Clear Field          <End> Recycle          <F10> Show Record       ";
static_assert(kShowRecordHelp.size() == 80);
// The figures, the chart and the histogram: the field keys' text stands in the first
// 14 characters, blanks for a file of one field.
constexpr std::string_view kShapeHelp =
    "                <F3> Figures  <F4> Chart  <F5> Histogram  Any other key: Page   ";
static_assert(kShapeHelp.size() == 80);
constexpr std::string_view kFieldKeys1 = " <1>-<";
constexpr std::string_view kFieldKeys2 = "> Field";

// The find asked on the status row: from, to, field.
constexpr std::string_view kFindLabel = "Find ";
constexpr std::string_view kFindToLabel = " to ";
constexpr std::string_view kFindFieldLabel = "  Field ";
constexpr std::string_view kFindFieldHint = "  (blank: any)";
constexpr int kFindCells = 17;
constexpr int kFindFromColumn = static_cast<int>(kFindLabel.size()) + 1;
constexpr int kFindToColumn = kFindFromColumn + kFindCells + static_cast<int>(kFindToLabel.size());
constexpr int kFindFieldColumn =
    kFindToColumn + kFindCells + static_cast<int>(kFindFieldLabel.size());
static_assert(kFindFieldColumn + static_cast<int>(kFindFieldHint.size()) <= kScreenColumns);
constexpr std::string_view kNoLimit = "*";
constexpr std::string_view kFindHelp =
    " <Enter> Next Field  <Del> Clear  <End> Recycle  <F10> Find    * = no limit     ";
static_assert(kFindHelp.size() == 80);
constexpr std::string_view kNotFound1 = "Not found from record ";
constexpr std::string_view kNotFound2 = " to the end";
constexpr std::string_view kNoMoreFound = "No more found after record ";

// The status row while the file is worked through: what, how far, and that a key stops it.
constexpr std::string_view kReading = "Reading the file: ";
constexpr std::string_view kFindingFrom = "Finding from record ";
constexpr std::string_view kFindingAt = ": ";
constexpr std::string_view kCountingValues = "Counting the values: ";
constexpr std::string_view kPercent = "%";
constexpr std::string_view kAnyKeyStops = "   Any key stops";
// The figures and shapes of a file that ends in a value that cannot be read.
constexpr std::string_view kBefore1 = "Of the values before record ";
constexpr std::string_view kBefore2 = ", which cannot be read";
constexpr std::string_view kOfRecords = "Of records 1 to ";

// The help-line message that ends the view: the first part, the record number, the
// second part, blanks, then the last part, 80 characters in all.
constexpr std::string_view kUnreadable1 = "   RECORD ";
constexpr std::string_view kUnreadable2 = " HOLDS A VALUE THAT CANNOT BE READ";
constexpr std::string_view kUnreadablePressAnyKey = "PRESS ANY KEY   ";
static_assert(kUnreadable1.size() + 13 + kUnreadable2.size() + kUnreadablePressAnyKey.size() <= 80);

// Values read between two looks at the keyboard: well under a millisecond.
constexpr std::int64_t kStep = 16384;

bool is_function_key(const Key& key, int n) { return key.is_other(key_code::function(n)); }

// A limit of the find as typed: a number, "*" for none, or nothing typed.
enum class Limit { Number, None, Empty, Invalid };
Limit read_limit(std::string_view text, double& value) {
  text = trimmed_reply(text);
  if (text.empty()) return Limit::Empty;
  if (text == kNoLimit) return Limit::None;
  const auto number = parse_value(text);
  if (!number) return Limit::Invalid;
  value = *number;
  return Limit::Number;
}

int digits_of(std::int64_t number) { return static_cast<int>(std::to_string(number).size()); }

enum class View { Figures, Chart, Histogram };

class Viewer {
 public:
  Viewer(Console& console, DataReader& data, std::string path, int fields)
      : console_(console),
        data_(data),
        path_(std::move(path)),
        fields_(fields),
        column_width_(std::min(kWidestValueColumn, (kScreenColumns - kRecordWidth) / fields)),
        pages_(data, fields, kRecordsPerPage),
        survey_(data, pages_) {}

  [[noreturn]] void run() {
    show(*pages_.page(0));
    for (;;) {
      const Key key = next_key();
      switch (key.kind) {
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
        case Key::Kind::Home: show(*pages_.page(0)); break;
        case Key::Kind::F10: ask_record(); break;
        case Key::Kind::End: throw ProgramRestart{};
        default:
          if (is_function_key(key, kFindKey)) find();
          if (is_function_key(key, kLastPageKey)) last_page();
          if (is_function_key(key, kFiguresKey)) views(View::Figures, 0);
          if (is_function_key(key, kChartKey)) views(View::Chart, 0);
          if (is_function_key(key, kHistogramKey)) views(View::Histogram, 0);
          break;
      }
    }
  }

 private:
  // The next key; while none is waiting, the survey reads on through the file, so that
  // the total and the figures come without delaying a key.
  Key next_key() {
    while (!survey_.done()) {
      if (auto key = console_.read_key()) return *key;
      if (survey_.step(kStep)) draw_status();
    }
    return console_.wait_key();
  }

  // Runs `step` between key reads until it says it is done, how far it has come in the
  // file on the status row. A key stops it (and is dropped): false. What was done stays
  // done, for the next time.
  bool work(const std::string& what, const std::function<bool()>& step,
            const std::function<off_t()>& offset) {
    data_.expect_unchanged();
    const auto& opened = data_.opened_as();
    const off_t size = opened ? opened->size : 0;
    int shown = -1;
    while (!step()) {
      if (console_.read_key()) {
        draw_status();
        return false;
      }
      const int percent =
          size > 0 ? static_cast<int>(std::min<off_t>(99, offset() * 100 / size)) : 0;
      if (percent != shown) {
        shown = percent;
        std::string text =
            what + std::to_string(percent) + std::string(kPercent) + std::string(kAnyKeyStops);
        text.resize(kScreenColumns, ' ');
        console_.set_colours(Colours::Normal);
        console_.print_at(kStatusRow, 1, text);
      }
    }
    data_.expect_unchanged();
    return true;
  }

  bool survey_all() {
    return work(
        std::string(kReading), [&] { return survey_.step(kStep); },
        [&] { return survey_.offset(); });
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
    if (!note_.empty()) return note_;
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

  void draw_status_text(const std::string& text) {
    console_.set_colours(Colours::Normal);
    console_.print_at(kStatusRow, 1, std::string(kScreenColumns, ' '));
    console_.print_at(kStatusRow, 1, text);
    if (note_.empty() && pages_.incomplete_last_record() > 0) {
      // Only past a thousand million records would the note not fit: it never wraps
      // onto the help line.
      console_.set_colours(Colours::Bright);
      console_.print(kIncomplete.substr(
          0, kScreenColumns - std::min<std::size_t>(text.size(), kScreenColumns)));
    }
  }

  void draw_status() {
    if (view_) {
      draw_view_status();
    } else {
      draw_status_text(status());
    }
  }

  // Draws the page, with the record `mark` (a record found) in the reverse colours; a
  // page that ends at a value that cannot be read ends the view there. A file written to
  // since it was opened is the disk error: the pages known would show records it may no
  // longer hold.
  void show(Page page, std::optional<std::int64_t> mark = std::nullopt) {
    data_.expect_unchanged();
    page_ = std::move(page);
    marked_ = mark;
    note_.clear();
    view_.reset();
    view_layout::draw_path(console_, path_);
    draw_headings();
    int row = kFirstRecordRow;
    for (const auto& record : page_.records) {
      console_.set_colours(record.number == mark ? Colours::Reverse : Colours::Normal);
      console_.print_at(row++, 1, record_row(record));
    }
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

  // The page shown again as it was: after a prompt, a view or work given up.
  void show_again() { show(page_, marked_); }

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

  // Digits the record number may need: those of the count, or while the file is being
  // counted, of the most records its size could hold (a value and a separator each).
  int record_digits() const {
    if (const auto total = pages_.total_records()) return std::max(1, digits_of(*total));
    const auto& opened = data_.opened_as();
    const std::int64_t most_values = opened ? (opened->size + 1) / 2 : 0;
    return std::max(RecordNumberField::kDigits, digits_of(most_values / fields_ + 1));
  }

  // Reads on through the file until the page is found quickly (or the file has been
  // read); false when a key stops it.
  bool reach(std::int64_t page) {
    if (pages_.near_known_start(page) || survey_.done()) return true;
    return work(
        std::string(kCountingValues),
        [&] { return survey_.step(kStep) || pages_.near_known_start(page); },
        [&] { return survey_.offset(); });
  }

  // The record number typed on the status row; a number the file does not hold beeps
  // and stays in the field.
  void ask_record() {
    const int digits = record_digits();
    RecordNumberField field(kStatusRow, static_cast<int>(kShowRecordLabel.size()) + 1, digits);
    for (;;) {
      console_.set_colours(Colours::Normal);
      console_.print_at(kStatusRow, 1, std::string(kScreenColumns, ' '));
      console_.place(kStatusRow, 1);
      print_field(console_, kShowRecordLabel,
                  field.value() == 0 ? RecordNumberField::empty_picture(digits)
                                     : record_number_picture(field.value(), digits));
      help_line(console_, kShowRecordHelp, false);
      run_form(console_, {&field}, {}, [] { return std::nullopt; });
      // F10 with no number typed goes back to the page shown, as does a key that stops
      // the reading on to a far record.
      if (field.value() == 0 || !reach(pages_.page_of(field.value()))) return show_again();
      if (auto found = page_holding(field.value())) return show(std::move(*found));
      console_.beep();
    }
  }

  // The last page: once the file has been read to its end.
  void last_page() {
    if (!pages_.counted() && !survey_all()) return;
    if (const auto unreadable = pages_.unreadable_record()) {
      show(*pages_.page(pages_.page_of(*unreadable)));
      return;
    }
    const std::int64_t total = pages_.total_records().value_or(0);
    show(*pages_.page(total == 0 ? 0 : pages_.page_of(total)));
  }

  // F2: the next record holding the value sought, after the one found last; asked for
  // first when none is marked.
  void find() {
    std::int64_t from = page_.records.empty() ? 1 : page_.records.front().number;
    const bool again = marked_ && query_;
    if (again) {
      from = *marked_ + 1;
    } else {
      const auto query = ask_find();
      if (!query) return show_again();
      query_ = query;
      help_line(console_, kViewHelp, true);
    }
    RecordFinder finder(data_, pages_, *query_, from);
    if (!work(
            std::string(kFindingFrom) + grouped(from) + std::string(kFindingAt),
            [&] { return finder.step(kStep); }, [&] { return finder.offset(); })) {
      return show_again();
    }
    if (const auto record = finder.found()) {
      show(*pages_.page(pages_.page_of(*record)), record);
      return;
    }
    if (finder.stopped_unreadable()) {
      show(*pages_.page(pages_.page_of(*pages_.unreadable_record())));
      return;
    }
    show(page_);
    // After a record found, "from" may be past the last record: name the one found.
    note_ = again ? std::string(kNoMoreFound) + grouped(from - 1)
                  : std::string(kNotFound1) + grouped(from) + std::string(kNotFound2);
    draw_status();
    console_.beep();
  }

  // The value, or the range, and the field sought, typed on the status row; nothing
  // when F10 is pressed with nothing typed.
  std::optional<FindQuery> ask_find() {
    console_.set_colours(Colours::Normal);
    console_.print_at(kStatusRow, 1, std::string(kScreenColumns, ' '));
    console_.place(kStatusRow, 1);
    const std::string cells(kFindCells, ' ');
    print_field(console_, kFindLabel, cells);
    print_field(console_, kFindToLabel, cells);
    print_field(console_, kFindFieldLabel, " ");
    console_.print(kFindFieldHint);
    help_line(console_, kFindHelp, false);
    TextField from(kStatusRow, kFindFromColumn, kFindCells, TextField::Blank::AsBlank);
    TextField to(kStatusRow, kFindToColumn, kFindCells, TextField::Blank::AsBlank);
    FieldsPerRecordField field(kStatusRow, kFindFieldColumn);
    std::optional<FindQuery> query;
    run_form(console_, {&from, &to, &field}, {}, [&]() -> std::optional<std::size_t> {
      FindQuery q;
      const Limit low = read_limit(from.text(), q.low);
      const Limit high = read_limit(to.text(), q.high);
      if (low == Limit::Empty && high == Limit::Empty) return std::nullopt;
      if (low == Limit::Invalid || high == Limit::Invalid || field.value() > fields_) {
        console_.beep();
        return low == Limit::Invalid ? 0 : high == Limit::Invalid ? 1 : 2;
      }
      if (low == Limit::None || low == Limit::Empty) q.low = -FindQuery::kNoLimit;
      if (high == Limit::None) q.high = FindQuery::kNoLimit;
      if (high == Limit::Empty) q.high = q.low;  // the one value
      if (q.low > q.high) std::swap(q.low, q.high);
      q.field = field.value();
      query = q;
      return std::nullopt;
    });
    return query;
  }

  // The figures, the chart and the histogram: F3, F4 and F5 go from one to another (F4
  // on the chart shows the histogram), a digit shows that field's chart (or histogram);
  // any other key goes back to the page.
  void views(View view, int field) {
    for (;;) {
      if (!survey_.done() && !survey_all()) return show_again();
      if (view == View::Histogram && !histogram_ready()) return show_again();
      data_.expect_unchanged();
      view_ = view;
      const Glyphs glyphs = console_.fine_characters() ? Glyphs::Fine : Glyphs::Plain;
      switch (view) {
        case View::Figures: draw_figures(console_, path_, survey_, fields_); break;
        case View::Chart: draw_chart(console_, path_, survey_, field, glyphs); break;
        case View::Histogram:
          draw_histogram(console_, path_, survey_, *histogram_, field, glyphs);
          break;
      }
      draw_view_status();
      std::string help(kShapeHelp);
      if (fields_ > 1) {
        const std::string keys =
            std::string(kFieldKeys1) + std::to_string(fields_) + std::string(kFieldKeys2);
        help.replace(0, keys.size(), keys);
      }
      help_line(console_, help, true);
      const Key key = console_.wait_key();
      if (is_function_key(key, kFiguresKey)) {
        view = View::Figures;
      } else if (is_function_key(key, kChartKey)) {
        // Pressed again, the chart's key turns it into the histogram and back: the page's
        // help row, which has no room for F5, names the one key for both.
        view = view == View::Chart ? View::Histogram : View::Chart;
      } else if (is_function_key(key, kHistogramKey)) {
        view = View::Histogram;
      } else if (key.is(Key::Kind::Text) && key.text.size() == 1 && key.text[0] >= '1' &&
                 key.text[0] < '1' + fields_) {
        field = key.text[0] - '1';
        if (view == View::Figures) view = View::Chart;
      } else {
        return show_again();
      }
    }
  }

  bool histogram_ready() {
    if (!histogram_) histogram_.emplace(data_, pages_, survey_, kPlotCells);
    return histogram_->done() || work(
                                     std::string(kReading), [&] { return histogram_->step(kStep); },
                                     [&] { return histogram_->offset(); });
  }

  // Under the figures and shapes: the records they cover.
  void draw_view_status() {
    note_.clear();
    if (survey_.stopped_unreadable()) {
      const std::int64_t record = *pages_.unreadable_record();
      draw_status_text(std::string(kBefore1) + grouped(record) + std::string(kBefore2));
      return;
    }
    if (survey_.records() == 0) {
      draw_status_text(std::string(kNoRecords));
      return;
    }
    draw_status_text(std::string(kOfRecords) + grouped(survey_.records()));
  }

  Console& console_;
  DataReader& data_;
  std::string path_;
  int fields_;
  int column_width_;
  RecordPages pages_;
  FileSurvey survey_;
  std::optional<ValueHistogram> histogram_;
  Page page_;
  std::optional<std::int64_t> marked_;  // the record found, on the page shown
  std::optional<FindQuery> query_;      // what F2 finds next
  std::string note_;                    // said on the status row in place of the records shown
  std::optional<View> view_;            // shown in place of the page
};

}  // namespace

void view_program(App& app) {
  introduction_screen(app, kIntroduction);
  UtilityForm form(app.console, kTitle, {{"File Name: ", kFileNameRow}}, kFieldsPerRecordRow);
  form.run();
  const std::string path = form.full_path(0);
  DataReader data = open_data_file(app, path);
  Viewer(app.console, data, path, form.fields_per_record()).run();
}

}  // namespace korvanel
