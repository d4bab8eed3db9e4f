/*
 * Tests that drive the file-specification form through a scripted MemoryConsole. Each TestApp is
 * given a key script, and file_spec_form then does one of three things: it returns a FileSpec once
 * F10 is accepted, it throws ProgramRestart on End, or it throws MemoryConsole::ScriptEnded when
 * it asks for a key after the script has run out. That last throw lets a test stop the form
 * mid-edit and then inspect the screen text, cell colours, cursor and beep count. Every case
 * builds a fresh TestApp so no console state carries over between cases.
 */
#include "file_spec_form.h"

#include <gtest/gtest.h>

#include "test_app.h"

namespace korvanel {
namespace {

using testing::script;
using testing::TestApp;

// No keys are scripted, so the form stops at its first key read and the screen shows the empty
// form; the underline is built from the heading's own length, so both headings share one check.
TEST(FileSpecForm, IsDrawnUnderEitherHeading) {
  for (auto heading : {kAddToHeading, kOmitFromHeading}) {
    TestApp t;
    EXPECT_THROW(file_spec_form(t.app, heading), MemoryConsole::ScriptEnded);
    const std::string hyphens(heading.size(), '-');
    EXPECT_EQ(
        t.console.screen(),
        std::string(heading) + "\n" + hyphens +
            "\n\n\n"
            "Drive and Directory:                             (ex: C:\\DATA)\n"
            "\n\n"
            "File Name:         .\n"
            "\n\n"
            "Fields per Record:    (maximum of 5)\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n"
            " <Enter> Next Field      <Del> Clear Field     <End> Recycle     <F10> Continue");
    // Fields are runs of reverse cells between normal-colour labels.
    EXPECT_EQ(t.console.cell(5, 21).colours, Colours::Normal);
    // Row 5 holds a 26-cell reverse run at columns 22 to 47, with normal cells on either side; the
    // cursor check below expects column 47, the last cell of this run.
    for (int c = 22; c <= 47; ++c) EXPECT_EQ(t.console.cell(5, c).colours, Colours::Reverse);
    EXPECT_EQ(t.console.cell(5, 48).colours, Colours::Normal);
    // The File Name field is 12 reverse cells on row 8, Fields per Record is one cell at row 11
    // column 20, and the key help line on row 24 starts in reverse.
    for (int c = 12; c <= 23; ++c) EXPECT_EQ(t.console.cell(8, c).colours, Colours::Reverse);
    EXPECT_EQ(t.console.cell(8, 24).colours, Colours::Normal);
    EXPECT_EQ(t.console.cell(11, 20).colours, Colours::Reverse);
    EXPECT_EQ(t.console.cell(11, 21).colours, Colours::Normal);
    EXPECT_EQ(t.console.cell(24, 1).colours, Colours::Reverse);
    // Editing begins in the Drive and Directory field.
    EXPECT_EQ(t.console.cursor_row(), 5);
    EXPECT_EQ(t.console.cursor_column(), 47);
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Typing);
  }
}

// Fields are checked top down and the cursor lands on the first one refused, with one beep each
// time: for example, an empty directory fails first even when the later fields are valid.
TEST(FileSpecForm, RefusedF10BeepsAndReturnsToTheFirstFailingField) {
  struct Case {
    const char* keys;
    int row;
    int column;
  } table[] = {
      {"<F10>", 5, 47},
      {"<Enter>SALES.DAT<Enter>3<F10>", 5, 47},
      {"C:\\DATA<F10>", 8, 19},
      {"C:\\DATA<Enter><F10>", 8, 19},
      {"C:\\DATA<Enter>*<Enter>3<F10>", 8, 19},
      {"C:\\DATA<Enter>*.DAT<Enter>3<F10>", 8, 19},
      {"C:\\DATA<Enter>SALES<Enter><F10>", 11, 20},
      {"C:\\DATA<Enter>SAL<F10>", 11, 20},
      {"C:\\DATA<Enter>SALES<Enter>3<Del><F10>", 11, 20},
      {"C:\\DATA<Enter>SALES<Enter>3<Enter><Del><F10>", 5, 47},
  };
  // In the last row, Enter from Fields per Record returns to the directory and Del clears it, so
  // the directory is what fails.
  for (const auto& row : table) {
    TestApp t;
    script(t.console, row.keys);
    // A refused F10 leaves the form waiting for keys, so it is the end of the script that stops
    // it.
    EXPECT_THROW(file_spec_form(t.app, kAddToHeading), MemoryConsole::ScriptEnded) << row.keys;
    EXPECT_EQ(t.console.beeps(), 1) << row.keys;
    EXPECT_EQ(t.console.cursor_row(), row.row) << row.keys;
    EXPECT_EQ(t.console.cursor_column(), row.column) << row.keys;
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Typing) << row.keys;
  }
}

// A separator is added only when the directory lacks a trailing one, a name with no dot gets a
// trailing '.', and spaces typed in the directory or name come back as '0'.
TEST(FileSpecForm, AcceptedFormGivesTheFullPath) {
  struct Case {
    const char* keys;
    const char* directory;
    const char* path;
    int fields;
  } table[] = {
      {"C:\\DATA<Enter>SALES.DAT<Enter>3<F10>", "C:\\DATA", "C:\\DATA\\SALES.DAT", 3},
      {"C:\\DATA\\<Enter>SALES.DAT<Enter>3<F10>", "C:\\DATA\\", "C:\\DATA\\SALES.DAT", 3},
      {"A:<Enter>SALES.DAT<Enter>1<F10>", "A:", "A:\\SALES.DAT", 1},
      {"C:\\DATA<Enter>SALES<Enter>2<F10>", "C:\\DATA", "C:\\DATA\\SALES.", 2},
      {"C:\\DATA<Enter>A*<Enter>5<F10>", "C:\\DATA", "C:\\DATA\\A*.", 5},
      {"C:\\DATA<Enter>*A<Enter>5<F10>", "C:\\DATA", "C:\\DATA\\*A.", 5},
      {"MY DIR<Enter>MY FILE.A B<Enter>1<F10>", "MY0DIR", "MY0DIR\\MY0FILE.A0B", 1},
      // Joined in the style the directory was typed in.
      {"sub/dir<Enter>sales.dat<Enter>4<F10>", "sub/dir", "sub/dir/sales.dat", 4},
      // A name with a separator would lie outside the directory: refused, typed afresh.
      {"C:\\DATA<Enter>A/B<Enter>1<F10>C<F10>", "C:\\DATA", "C:\\DATA\\C.", 1},
      {"C:\\DATA<Enter>A.\\B<Enter>1<F10>C<F10>", "C:\\DATA", "C:\\DATA\\C.", 1},
      // Enter from Fields per Record goes back to the directory; one key replaces it.
      {"C:\\DATA<Enter>S<Enter>1<Enter>D<F10>", "D", "D\\S.", 1},
      // after a refusal the form can still be completed
      {"<F10>C:<F10>X.Y<F10>2<F10>", "C:", "C:\\X.Y", 2},
  };
  for (const auto& row : table) {
    TestApp t;
    script(t.console, row.keys);
    // This test uses the other heading; the heading does not change what is returned.
    const FileSpec spec = file_spec_form(t.app, kOmitFromHeading);
    EXPECT_EQ(spec.directory, row.directory) << row.keys;
    EXPECT_EQ(spec.full_path, row.path) << row.keys;
    EXPECT_EQ(spec.fields_per_record, row.fields) << row.keys;
    // After the accepting F10 no scripted key is left unread.
    EXPECT_EQ(t.console.keys_left(), 0u) << row.keys;
  }
}

// End throws ProgramRestart from each of the three fields, whether or not anything was typed.
TEST(FileSpecForm, EndRestartsFromAnyField) {
  for (const char* keys :
       {"<End>", "C:<Enter><End>", "C:<Enter>X.Y<End>", "C:<Enter>X<Enter>3<End>"}) {
    TestApp t;
    script(t.console, keys);
    EXPECT_THROW(file_spec_form(t.app, kAddToHeading), ProgramRestart) << keys;
  }
}

}  // namespace
}  // namespace korvanel
