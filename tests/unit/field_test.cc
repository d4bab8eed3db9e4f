/*
 * Tests the three field kinds by scripting keys into a MemoryConsole and visiting the field until
 * the script runs out or a control key ends the visit. Then they check what the field stores, the
 * cells it draws, the cursor's place and shape, and the beeps. visit_with turns a run-out script
 * into an empty result, meaning the field was still waiting for a key. Some tests visit one field
 * twice, to show what a second visit keeps and what it replaces.
 */
#include "field.h"

#include <gtest/gtest.h>

#include <string>

#include "character_type.h"
#include "control_flow.h"
#include "fields_per_record_field.h"
#include "file_name_field.h"
#include "test_app.h"
#include "text_field.h"

namespace korvanel {
namespace {

using testing::script;
using testing::TestApp;

// Visits `field` with the scripted keys until they run out; returns how the visit ended,
// or nothing when it was still waiting for a key.
std::optional<FieldExit> visit_with(MemoryConsole& console, Field& field, std::string_view keys,
                                    ControlKeys control = {}) {
  script(console, keys);
  try {
    // If visit returns, a key ended the visit. ScriptEnded means the field asked for one more key
    // than the script held.
    return visit(console, field, control);
  } catch (const MemoryConsole::ScriptEnded&) {
    return std::nullopt;
  }
}

std::string cells(const MemoryConsole& console, int row, int column, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) text += console.cell(row, c).ch;
  return text;
}

struct TextCase {
  const char* keys;
  const char* shown;  // the 26 cells, trailing blanks left out
  const char* stored;
  int cursor_column;
  CursorShape shape;
};

TEST(DriveAndDirectoryField, TakesKeysAsTheKindSays) {
  const std::string full(26, 'x');
  // With Blank::AsZero a typed blank is stored and shown as "0", and a key with no character still
  // uses up a position. The cursor stays at 47, the last of the cells 22 to 47, while the field
  // has room. It moves to 48, just past the field, as a block once all 26 positions are used. Del
  // there empties the field, so "Q" starts it again.
  const TextCase table[] = {
      {"C:\\DATA", "C:\\DATA", "C:\\DATA", 47, CursorShape::Typing},
      {"A B", "A0B", "A0B", 47, CursorShape::Typing},
      {"ab*?:", "ab*?:", "ab*?:", 47, CursorShape::Typing},
      {"ABC<Del>D", "D", "D", 47, CursorShape::Typing},
      {"ABC<Del>", "", "", 47, CursorShape::Typing},
      {"<F1><Left><Esc><Tab><Bs>AB", "AB", "AB", 47, CursorShape::Typing},
      {"<PgDn><Ins>Z", "Z", "Z", 47, CursorShape::Typing},
      {"xxxxxxxxxxxxxxxxxxxxxxxxxxYZ", full.c_str(), full.c_str(), 48, CursorShape::Block},
      // a key with no character still uses one of the 26 positions
      {"<Left>xxxxxxxxxxxxxxxxxxxxxxxxxY", "xxxxxxxxxxxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxxxxxxxxxxx",
       48, CursorShape::Block},
      {"xxxxxxxxxxxxxxxxxxxxxxxxxx<Del>Q", "Q", "Q", 47, CursorShape::Typing},
      {"ÄÖ", "ÄÖ", "ÄÖ", 47, CursorShape::Typing},
  };
  for (const auto& row : table) {
    TestApp t;
    TextField field(5, 22, 26, TextField::Blank::AsZero);
    EXPECT_FALSE(visit_with(t.console, field, row.keys).has_value()) << row.keys;
    std::string shown = cells(t.console, 5, 22, 26);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, row.shown) << row.keys;
    EXPECT_EQ(field.text(), row.stored) << row.keys;
    EXPECT_EQ(t.console.cursor_row(), 5) << row.keys;
    EXPECT_EQ(t.console.cursor_column(), row.cursor_column) << row.keys;
    EXPECT_EQ(t.console.cursor_shape(), row.shape) << row.keys;
    EXPECT_EQ(t.console.cell(5, 22).colours, Colours::Reverse) << row.keys;
    // No row beeps, not even for keys with no character or for characters typed past a full field,
    // which are simply dropped.
    EXPECT_EQ(t.console.beeps(), 0) << row.keys;
  }
}

TEST(NameTextField, KeepsBlanksAndTakesEndAsAKey) {
  TestApp t;
  TextField field(5, 15, 10, TextField::Blank::AsBlank);
  ControlKeys control;
  // With End made a plain key, End neither ends the visit nor adds a character, so "A B<End>C"
  // stores "A BC". Blank::AsBlank keeps the blank as typed.
  control.end = ControlKeys::EndKey::NotControl;
  EXPECT_FALSE(visit_with(t.console, field, "A B<End>C", control).has_value());
  EXPECT_EQ(field.text(), "A BC");
}

TEST(FieldVisit, ControlKeysEndTheVisitWhateverTheFieldHolds) {
  TestApp t;
  TextField field(5, 22, 26, TextField::Blank::AsZero);
  EXPECT_EQ(visit_with(t.console, field, "C:<Enter>"), FieldExit::Enter);
  EXPECT_EQ(visit_with(t.console, field, "<F10>"), FieldExit::F10);
  EXPECT_EQ(field.text(), "C:");  // Enter and F10 through a field change nothing
  const std::string full(27, 'x');
  // Overflowing the field by one character doesn't stop Enter, F10 or End from ending the visit.
  EXPECT_EQ(visit_with(t.console, field, full + "<F10>"), FieldExit::F10);
  EXPECT_THROW(visit_with(t.console, field, "<End>"), ProgramRestart);
  EXPECT_EQ(visit_with(t.console, field, full + "<Enter>"), FieldExit::Enter);
  EXPECT_THROW(visit_with(t.console, field, full + "<End>"), ProgramRestart);

  ControlKeys data_entry;
  // Only with ins_and_pgdn set do Ins and PgDn end the visit; otherwise they are taken as
  // characterless keys, as in the first table.
  data_entry.ins_and_pgdn = true;
  EXPECT_EQ(visit_with(t.console, field, "<Ins>", data_entry), FieldExit::Ins);
  EXPECT_EQ(visit_with(t.console, field, "<PgDn>", data_entry), FieldExit::PgDn);
}

TEST(FieldVisit, ANewVisitReplacesTheTextOnlyWhenAKeyIsTaken) {
  TestApp t;
  TextField field(5, 22, 26, TextField::Blank::AsZero);
  visit_with(t.console, field, "C:\\DATA<Enter>");
  visit_with(t.console, field, "<Enter>");
  EXPECT_EQ(field.text(), "C:\\DATA");
  // The first character key replaces the whole text, and the old cells are blanked: "C:\DATA"
  // becomes "X" followed by blanks.
  visit_with(t.console, field, "X<Enter>");
  EXPECT_EQ(field.text(), "X");
  EXPECT_EQ(cells(t.console, 5, 22, 8), "X       ");
}

// A field holds as many characters as fit in its cells: a wide character takes two, one
// that would not fit is refused with a beep, and Del clears every cell.
TEST(FieldCells, WideCharactersTakeTwoCellsAndNeverPassTheField) {
  // Under a UTF-8 character type, so that each 中 is read as one character two cells wide.
  const testing::CharacterType utf8("C.UTF-8");
  const std::string twelve = "中中中中中中中中中中中中";
  const struct {
    const char* keys;
    std::string stored;
    int cursor_column;
    CursorShape shape;
    int beeps;
  } table[] = {
      {"中中", "中中", 47, CursorShape::Typing, 0},
      // 13 wide characters fill the 26 cells; more are not taken
      {"中中中中中中中中中中中中中中中中中中中中", twelve + "中", 48, CursorShape::Block, 0},
      // 25 cells used: a wide character does not fit, a narrow one does
      {"中中中中中中中中中中中中a中b", twelve + "ab", 48, CursorShape::Block, 1},
      {"中中中中中中中中中中中中中<Del>", "", 47, CursorShape::Typing, 0},
  };
  for (const auto& row : table) {
    TestApp t;
    TextField field(5, 22, 26, TextField::Blank::AsZero);
    // Text drawn right after the field's last cell must survive every row, which shows the field
    // never draws past its 26 cells, Del included.
    t.console.print_at(5, 48, "  (ex: C:\\DATA)");
    EXPECT_FALSE(visit_with(t.console, field, row.keys).has_value()) << row.keys;
    EXPECT_EQ(field.text(), row.stored) << row.keys;
    EXPECT_EQ(t.console.cursor_column(), row.cursor_column) << row.keys;
    EXPECT_EQ(t.console.cursor_shape(), row.shape) << row.keys;
    EXPECT_EQ(t.console.beeps(), row.beeps) << row.keys;
    EXPECT_EQ(t.console.text(5, 48, 15), "  (ex: C:\\DATA)") << row.keys;
    if (row.stored.empty()) {
      EXPECT_EQ(t.console.text(5, 22, 26), std::string(26, ' '));
    }
  }
  // A file name's eight name cells and three extension cells alike.
  TestApp t;
  FileNameField name(8, 12);
  // Four wide characters fill the eight name cells, so the fifth moves on to the extension without
  // a "." being typed, as "ABCDEFGHIJ" does below.
  EXPECT_FALSE(visit_with(t.console, name, "中中中中中中.DAT").has_value());
  EXPECT_EQ(name.name(), "中中中中");
  // The sixth does not fit the one cell left in the extension: a beep; D does.
  EXPECT_EQ(name.extension(), "中D");
  EXPECT_EQ(t.console.beeps(), 1);
  EXPECT_EQ(t.console.text(8, 12, 12), "中中中中.中D");
}

struct NameCase {
  const char* keys;
  const char* shown;  // the 12 cells
  const char* name;
  const char* extension;
  int cursor_column;
  CursorShape shape;
};

TEST(FileNameField, NamePartThenExtensionPart) {
  // The name takes cells 12 to 19, the dot sits at 20, and the extension takes 21 to 23. The
  // cursor waits at 19 while typing the name and at 23 while typing the extension, then goes to 24
  // as a block once the extension is full. A second "." is ignored ("AB.C.D" gives "CD"), extra
  // letters are dropped, and a blank becomes "0".
  const NameCase table[] = {
      {"SALES", "SALES   .   ", "SALES", "", 19, CursorShape::Typing},
      {"SALES.DAT", "SALES   .DAT", "SALES", "DAT", 24, CursorShape::Block},
      {"SALES.DATX", "SALES   .DAT", "SALES", "DAT", 24, CursorShape::Block},
      {"ABCDEFGHIJ", "ABCDEFGH.IJ ", "ABCDEFGH", "IJ", 23, CursorShape::Typing},
      {"ABCDEFGH", "ABCDEFGH.   ", "ABCDEFGH", "", 23, CursorShape::Typing},
      {"AB.C.D", "AB      .CD ", "AB", "CD", 23, CursorShape::Typing},
      {"MY FILE", "MY0FILE .   ", "MY0FILE", "", 19, CursorShape::Typing},
      {"A.B C", "A       .B0C", "A", "B0C", 24, CursorShape::Block},
      {".", "            ", "", "", 23, CursorShape::Typing},  // nothing drawn
      {"SALES.DAT<Del>", "        .   ", "", "", 19, CursorShape::Typing},
      {"SALES.D<Del>X", "X       .   ", "X", "", 19, CursorShape::Typing},
      {"<Left>ABCDEFGH", "ABCDEFG .H  ", "ABCDEFG", "H", 23, CursorShape::Typing},
      {"*", "*       .   ", "*", "", 19, CursorShape::Typing},
  };
  for (const auto& row : table) {
    TestApp t;
    FileNameField field(8, 12);
    EXPECT_FALSE(visit_with(t.console, field, row.keys).has_value()) << row.keys;
    EXPECT_EQ(cells(t.console, 8, 12, 12), row.shown) << row.keys;
    EXPECT_EQ(field.name(), row.name) << row.keys;
    EXPECT_EQ(field.extension(), row.extension) << row.keys;
    EXPECT_EQ(t.console.cursor_column(), row.cursor_column) << row.keys;
    EXPECT_EQ(t.console.cursor_shape(), row.shape) << row.keys;
  }
}

// A second visit to a field holding SALES.DAT.
TEST(FileNameField, SecondVisitKeepsWhatTheFieldShows) {
  // Only the cursor column isn't checked here, since 0 is a placeholder. A "." first keeps the
  // name and replaces only the extension, and only if a letter follows. A letter first replaces
  // both parts.
  const NameCase table[] = {
      {"<Enter>", "SALES   .DAT", "SALES", "DAT", 0, CursorShape::Typing},
      {".<Enter>", "SALES   .DAT", "SALES", "DAT", 0, CursorShape::Typing},
      {".TXT<Enter>", "SALES   .TXT", "SALES", "TXT", 0, CursorShape::Typing},
      {"X<Enter>", "X       .   ", "X", "", 0, CursorShape::Typing},
      {"<Del><Enter>", "        .   ", "", "", 0, CursorShape::Typing},
  };
  for (const auto& row : table) {
    TestApp t;
    FileNameField field(8, 12);
    visit_with(t.console, field, "SALES.DAT<Enter>");
    EXPECT_EQ(visit_with(t.console, field, row.keys), FieldExit::Enter) << row.keys;
    EXPECT_EQ(cells(t.console, 8, 12, 12), row.shown) << row.keys;
    EXPECT_EQ(field.name(), row.name) << row.keys;
    EXPECT_EQ(field.extension(), row.extension) << row.keys;
  }
}

TEST(FieldsPerRecordField, TakesOneDigitFromOneToFive) {
  struct Case {
    const char* keys;
    int value;
    const char* shown;
    int cursor_column;
    CursorShape shape;
  } table[] = {
      {"3", 3, "3", 21, CursorShape::Block},
      {"06a <Left><F1>", 0, " ", 20, CursorShape::Typing},
      {"06a 5", 5, "5", 21, CursorShape::Block},
      {"34", 3, "3", 21, CursorShape::Block},
      {"3<Del>", 0, " ", 20, CursorShape::Typing},
      {"3<Del>4", 4, "4", 21, CursorShape::Block},
  };
  for (const auto& row : table) {
    TestApp t;
    FieldsPerRecordField field(11, 20);
    EXPECT_FALSE(visit_with(t.console, field, row.keys).has_value()) << row.keys;
    EXPECT_EQ(field.value(), row.value) << row.keys;
    EXPECT_EQ(t.console.cell(11, 20).ch, row.shown) << row.keys;
    EXPECT_EQ(t.console.cursor_column(), row.cursor_column) << row.keys;
    EXPECT_EQ(t.console.cursor_shape(), row.shape) << row.keys;
  }
}

}  // namespace
}  // namespace korvanel
