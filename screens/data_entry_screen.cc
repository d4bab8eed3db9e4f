/*
 * Runs the data entry. collect_records steps from record to record, record_screen shows one record
 * as a column of value cells given the table's own entries, and ready_to_write asks whether to
 * write. Each visit to a record redraws its cells from the table, so the values held for it show
 * again.
 */
#include "data_entry_screen.h"

#include <algorithm>
#include <memory>

#include "field.h"
#include "messages.h"
#include "number_format.h"
#include "screen.h"
#include "value_cell.h"

namespace korvanel {
namespace {

constexpr std::string_view kTitle =
    "ENTER NUMERIC DATA                                             ";
constexpr std::string_view kRecordLabel = "Record:";
constexpr int kFirstRow = 6;
constexpr int kRowStep = 2;
constexpr int kCellColumn = 13;

// What the user asked for on the record screen.
enum class Move { Next, Previous, Finish };

Move record_screen(Console& console, const std::vector<std::string>& names, ValueTable& table,
                   int record) {
  new_screen(console);
  console.print_line("");
  console.print(kTitle);
  console.set_colours(Colours::Bright);
  console.print(kRecordLabel);
  console.print(format_value(record));
  console.set_colours(Colours::Normal);

  // The cells are rebuilt at every visit, one per field, each given the table entry for this
  // record and field.
  std::vector<std::unique_ptr<ValueCell>> cells;
  for (int f = 1; f <= table.fields(); ++f) {
    const int row = kFirstRow + kRowStep * (f - 1);
    console.set_colours(Colours::Normal);
    console.print_at(row, 1, names[f - 1]);
    double& value = table.at(record, f);
    show_in_field(console, row, kCellColumn, std::string(ValueCell::kCells, ' '));
    show_in_field(console, row, kCellColumn, value_text_within(value, ValueCell::kCells));
    cells.push_back(std::make_unique<ValueCell>(row, kCellColumn, value));
  }
  help_line(console, messages::kDataEntryHelp, false);

  ControlKeys keys;
  keys.end = ControlKeys::EndKey::NotControl;  // ignored by the cells
  keys.ins_and_pgdn = true;
  size_t current = 0;
  for (;;) {
    switch (visit(console, *cells[current], keys)) {
      // Enter moves to the next field, wrapping from the last to the first. Only F10, PgDn and Ins
      // leave the record.
      case FieldExit::Enter: current = (current + 1) % cells.size(); break;
      case FieldExit::F10: return Move::Next;
      case FieldExit::PgDn: return Move::Previous;
      case FieldExit::Ins: return Move::Finish;
    }
  }
}

// F10 writes, PgDn goes back; End restarts the program. Other keys are ignored.
bool ready_to_write(Console& console) {
  message_box(console, messages::kReadyToWrite, messages::kReadyToWriteHelp);
  for (;;) {
    switch (console.wait_key().kind) {
      case Key::Kind::F10: return true;
      case Key::Kind::PgDn: return false;
      case Key::Kind::End: throw ProgramRestart{};
      default: break;
    }
  }
}

}  // namespace

int collect_records(App& app, const std::vector<std::string>& names, ValueTable& table) {
  Console& console = app.console;
  int record = 0;
  int highest = 0;
  Move move = Move::Next;
  for (;;) {
    if (move == Move::Next) {
      ++record;
      // With the limit at 1994, F10 on record 1994 makes record 1995, which opens this box.
      // highest is still 1994, so F10 in the box writes 1994 records.
      if (record > kRecordLimit) {
        message_box_wait(console, messages::kLimitReached1, messages::kLimitReached2);
        if (ready_to_write(console)) return highest;
        --record;  // PgDn: the next-record step runs again, and so does this box
        continue;
      }
      // highest grows only here; Previous never lowers it. Records reached once and then left by
      // PgDn are therefore still written.
      highest = std::max(highest, record);
    } else if (move == Move::Previous) {
      // PgDn on record 1 shows record 1 again.
      record = std::max(1, record - 1);
    }
    move = record_screen(console, names, table, record);
    if (move == Move::Finish) {
      if (ready_to_write(console)) return highest;
      --record;  // PgDn shows the same record again, through the next-record step
      move = Move::Next;
    }
  }
}

}  // namespace korvanel
