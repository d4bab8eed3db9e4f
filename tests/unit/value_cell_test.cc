/*
 * Tests ValueCell, the editor of one number in a field that starts at row 6, column 13. Each case
 * draws the field as a new record shows it, types a script of keys and lets the visit run until
 * the script is spent. It then reads the double the cell was built on, the 17 columns of text, the
 * cursor and the colours. A visit that ends with Enter returns an exit instead, and the second
 * test uses that to check that a lone minus leaves the held value alone.
 */
#include "value_cell.h"

#include <gtest/gtest.h>

#include <cmath>

#include "number_format.h"
#include "test_app.h"

namespace korvanel {
namespace {

using testing::script;
using testing::TestApp;

struct Case {
  const char* keys;
  double stored;
  const char* shown;  // columns 13 to 29, trailing blanks left out
  int cursor_column;
  CursorShape shape;
};

// The cell starts as a new record draws it: holding 0 and showing " 0".
TEST(ValueCell, NumberRules) {
  // A field takes at most 15 digits and a point. Once it is full, the cursor stands as a block at
  // column 30, past the field's end, and later keys are dropped: the sixteenth digit in
  // "1234567890123456" and the ".9" after "12345678901234".
  const Case table[] = {
      {"07", 7, "7", 28, CursorShape::Typing},
      {" 7", 7, "7", 28, CursorShape::Typing},
      {"-05", -5, "-5", 28, CursorShape::Typing},
      {"- 5", -5, "-5", 28, CursorShape::Typing},
      {".5", 0.5, ".5", 28, CursorShape::Typing},
      {"-.5", -0.5, "-.5", 28, CursorShape::Typing},
      {"1 2", 102, "102", 28, CursorShape::Typing},
      {"1.", 1, "1.", 28, CursorShape::Typing},
      {"1.50", 1.5, "1.50", 28, CursorShape::Typing},
      {"1a,.2.-3", 1.23, "1.23", 28, CursorShape::Typing},
      {"12-", 12, "12", 28, CursorShape::Typing},
      {"-", 0, "-", 28, CursorShape::Typing},
      {"-.", 0, "-.", 28, CursorShape::Typing},
      {".", 0, ".", 28, CursorShape::Typing},
      {"12.5<Del>", 0, "", 28, CursorShape::Typing},
      {"12.5<Del>3", 3, "3", 28, CursorShape::Typing},
      {"<End><Left><F1><Tab>5", 5, "5", 28, CursorShape::Typing},
      {"123456789012345", 123456789012345.0, "123456789012345.", 30, CursorShape::Block},
      {"1234567890123456", 123456789012345.0, "123456789012345.", 30, CursorShape::Block},
      {"-12345678901234", -12345678901234.0, "-12345678901234.", 30, CursorShape::Block},
      {"12345678901234.9", 12345678901234.0, "12345678901234.", 30, CursorShape::Block},
      {"1.2345678901234", 1.2345678901234, "1.2345678901234", 30, CursorShape::Block},
      {"0.00000000000001", 1e-14, ".00000000000001", 30, CursorShape::Block},
  };
  for (const auto& row : table) {
    TestApp t;
    double value = 0;
    // The cell writes the number through to value, so value can be checked after the visit.
    ValueCell cell(6, 13, value);
    show_in_field(t.console, 6, 13, std::string(17, ' '));
    show_in_field(t.console, 6, 13, format_value(0));
    script(t.console, row.keys);
    // With no Enter in the keys, the visit never returns; the spent script throws ScriptEnded, and
    // everything is checked in the middle of an edit.
    EXPECT_THROW(visit(t.console, cell, {ControlKeys::EndKey::NotControl, true}),
                 MemoryConsole::ScriptEnded)
        << row.keys;
    EXPECT_EQ(value, row.stored) << row.keys;
    // Screen columns are counted from 1, so columns 13 to 29 are characters 12 to 28 of the row
    // text.
    std::string shown = t.console.row_text(6).substr(12, 17);
    // On an all-blank field, find_last_not_of gives npos and npos + 1 wraps to 0, so everything is
    // erased and the "<Del>" row compares with "".
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, row.shown) << row.keys;
    EXPECT_EQ(t.console.cursor_column(), row.cursor_column) << row.keys;
    EXPECT_EQ(t.console.cursor_shape(), row.shape) << row.keys;
    EXPECT_EQ(t.console.cell(6, 13).colours, Colours::Reverse) << row.keys;
  }
}

TEST(ValueCell, LoneMinusLeavesTheValueAsItWas) {
  TestApp t;
  double value = 42;
  ValueCell cell(6, 13, value);
  // Enter ends the visit normally, with FieldExit::Enter rather than ScriptEnded.
  script(t.console, "-<Enter>");
  EXPECT_EQ(visit(t.console, cell, {}), FieldExit::Enter);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(t.console.row_text(6).substr(12, 17), "-                ");
}

}  // namespace
}  // namespace korvanel
