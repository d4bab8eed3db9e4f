#include "record_number_field.h"

#include <gtest/gtest.h>

#include "control_flow.h"
#include "memory_console.h"
#include "test_app.h"

namespace korvanel {
namespace {

using testing::script;

constexpr int kRow = 11;
constexpr int kColumn = 31;

struct Visit {
  FieldExit exit;
  std::string shown;   // columns 31 to 35
  CursorPlace cursor;  // when the key that ended the visit was waited for
};

// Visits the field with `keys`, which end in Enter or F10.
Visit run(MemoryConsole& console, RecordNumberField& field, std::string_view keys) {
  CursorPlace cursor{};
  console.on_wait([&](const MemoryConsole& c) {
    cursor = {c.cursor_row(), c.cursor_column(), c.cursor_shape()};
  });
  script(console, keys);
  const FieldExit exit = visit(console, field, {});
  EXPECT_EQ(console.keys_left(), 0u) << keys;
  return {exit, console.row_text(kRow).substr(kColumn - 1, 5), cursor};
}

struct Fixture {
  Fixture() { show_in_field(console, kRow, kColumn, RecordNumberField::kTemplate); }
  MemoryConsole console;
  RecordNumberField field{kRow, kColumn};
};

TEST(RecordNumberField, KeysAndPicture) {
  constexpr auto Typing = CursorShape::Typing;
  constexpr auto Block = CursorShape::Block;
  struct Case {
    const char* keys;
    const char* shown;
    int value;
    int column;
    CursorShape shape;
  } table[] = {
      {"<Enter>", " ,   ", 0, 35, Typing},
      {"7<Enter>", "    7", 7, 35, Typing},
      {"12<Enter>", "   12", 12, 35, Typing},
      {"123<Enter>", "  123", 123, 35, Typing},
      {"1234<Enter>", "1,234", 1234, 36, Block},
      {"1000<Enter>", "1,000", 1000, 36, Block},
      {"9999<Enter>", "9,999", 9999, 36, Block},
      // a fifth digit, or any other key once full, changes nothing
      {"12345<Enter>", "1,234", 1234, 36, Block},
      {"1234<Ins><PgDn> <Enter>", "1,234", 1234, 36, Block},
      // a blank is a 0 after the first digit
      {"1 5<Enter>", "  105", 105, 35, Typing},
      {"1  <Enter>", "  100", 100, 35, Typing},
      // neither a blank nor 0 starts a number
      {" <Enter>", " ,   ", 0, 35, Typing},
      {"0<Enter>", " ,   ", 0, 35, Typing},
      {"0 0 7<Enter>", "    7", 7, 35, Typing},
      // keys that are no digits are ignored without a sound
      {"A-.<F1><Esc><Left><Ins><PgDn><Bs><Tab>3<Enter>", "    3", 3, 35, Typing},
      {"x1y2<Enter>", "   12", 12, 35, Typing},
      // Del shows the empty field and begins again, also from a full field
      {"12<Del><Enter>", " ,   ", 0, 35, Typing},
      {"12<Del>3<Enter>", "    3", 3, 35, Typing},
      {"1234<Del><Enter>", " ,   ", 0, 35, Typing},
      {"1234<Del>5678<Enter>", "5,678", 5678, 36, Block},
      {"42<F10>", "   42", 42, 35, Typing},
  };
  for (const auto& row : table) {
    Fixture f;
    const Visit v = run(f.console, f.field, row.keys);
    EXPECT_EQ(v.shown, row.shown) << row.keys;
    EXPECT_EQ(f.field.value(), row.value) << row.keys;
    EXPECT_EQ(v.cursor.row, kRow) << row.keys;
    EXPECT_EQ(v.cursor.column, row.column) << row.keys;
    EXPECT_EQ(v.cursor.shape, row.shape) << row.keys;
    EXPECT_EQ(v.exit,
              std::string_view(row.keys).ends_with("<F10>") ? FieldExit::F10 : FieldExit::Enter)
        << row.keys;
    EXPECT_EQ(f.console.beeps(), 0) << row.keys;
    // Only the field's cells are written, in the reverse colours.
    for (int c = kColumn; c < kColumn + 5; ++c) {
      EXPECT_EQ(f.console.cell(kRow, c).colours, Colours::Reverse) << row.keys;
    }
    EXPECT_EQ(f.console.row_text(kRow).substr(0, kColumn - 1), std::string(kColumn - 1, ' '));
    EXPECT_EQ(f.console.row_text(kRow).substr(kColumn + 4), std::string(80 - kColumn - 4, ' '));
  }
}

TEST(RecordNumberField, NextVisitKeepsTheNumberUntilADigitReplacesIt) {
  struct Case {
    const char* second_visit;
    const char* shown;
    int value;
  } table[] = {
      {"<Enter>", "1,234", 1234}, {"<Ins>0 <Enter>", "1,234", 1234}, {"5<Enter>", "    5", 5},
      {"56<Enter>", "   56", 56}, {"<Del><Enter>", " ,   ", 0},
  };
  for (const auto& row : table) {
    Fixture f;
    run(f.console, f.field, "1234<Enter>");
    const Visit v = run(f.console, f.field, row.second_visit);
    EXPECT_EQ(v.shown, row.shown) << row.second_visit;
    EXPECT_EQ(f.field.value(), row.value) << row.second_visit;
    // Each visit starts with room for four digits again.
    EXPECT_EQ(v.cursor.shape, CursorShape::Typing) << row.second_visit;
  }
}

TEST(RecordNumberField, EndRestartsTheProgram) {
  for (const char* keys : {"<End>", "12<End>", "1234<End>"}) {
    Fixture f;
    script(f.console, keys);
    EXPECT_THROW(visit(f.console, f.field, {}), ProgramRestart) << keys;
  }
}

}  // namespace
}  // namespace korvanel
