// What the three utilities share: the introduction screen and its replies, the Please
// wait screen and the way back to korvanel, the form's checks and its End key, the disk
// error box and Ctrl+C. Each is run through the top-level loop, as its main runs it.
#include "utility_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup.h"
#include "create.h"
#include "expected_screens.h"
#include "list.h"
#include "merge.h"
#include "messages.h"
#include "program_run.h"
#include "rename.h"
#include "test_app.h"
#include "test_files.h"
#include "view_file.h"

namespace korvanel {
namespace {

using testing::cells_not_in;
using testing::directory_contents;
using testing::ProgramRun;
using testing::run_scripted;
using testing::screen_of;
using testing::TestApp;

constexpr std::string_view kUtilitiesPressAnyKey =
    "           PRESS ANY KEY                                                        ";

struct Utility {
  const char* name;
  void (*program)(App&);
  std::string introduction;  // waiting for a reply
  int prompt_row;
  int please_wait_row;
  int please_wait_column;
  std::vector<std::string> fields;  // keys that fill each field of its form, in order
  std::vector<std::string> files;   // in C:\DATA, for the operation to succeed

  std::string please_wait() const {
    return screen_of({{please_wait_row, please_wait_column, "Please wait"}});
  }
};

void PrintTo(const Utility& u, std::ostream* os) { *os << u.name; }

const std::vector<Utility>& utilities() {
  static const std::vector<Utility> kUtilities = {
      {"brindak",
       merge_program,
       testing::kMergeIntroduction,
       22,
       8,
       33,
       {"C:\\DATA", "<Enter>ONE.DAT", "<Enter>TWO.DAT", "<Enter>NEW.DAT"},
       {"ONE.DAT", "TWO.DAT"}},
      {"quolmer",
       rename_program,
       testing::kRenameIntroduction,
       20,
       8,
       34,
       {"C:\\DATA", "<Enter>OLD.DAT", "<Enter>NEW.DAT"},
       {"OLD.DAT"}},
      {"vorselt",
       backup_program,
       testing::kBackupIntroduction,
       22,
       6,
       33,
       {"C:\\DATA", "<Enter>SALES.DAT"},
       {"SALES.DAT"}},
  };
  return kUtilities;
}

std::string all_fields(const Utility& u) {
  std::string keys;
  for (const auto& f : u.fields) keys += f;
  return keys;
}

class UtilityFrame : public ::testing::TestWithParam<Utility> {};

INSTANTIATE_TEST_SUITE_P(Programs, UtilityFrame, ::testing::ValuesIn(utilities()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(UtilityFrame, IntroductionScreenIsDrawnExactlyWithThePromptWaiting) {
  const Utility& u = GetParam();
  TestApp t;
  const ProgramRun run = run_scripted(t, u.program, "");
  ASSERT_EQ(run.waits.size(), 1u);
  EXPECT_EQ(run.waits[0].screen, u.introduction);
  EXPECT_EQ(t.console.cursor_row(), u.prompt_row);
  EXPECT_EQ(t.console.cursor_column(), 18);
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Typing);
  EXPECT_EQ(cells_not_in(t.console, Colours::Normal, 1, 25), "");
  EXPECT_EQ(t.console.beeps(), 0);
}

TEST_P(UtilityFrame, RepliesAtTheIntroduction) {
  const Utility& u = GetParam();
  enum class Then { Form, Korvanel, IntroductionAgain };
  const struct Reply {
    const char* typed;
    Then then;
  } table[] = {
      {"C", Then::Form},
      {"c", Then::Form},
      {" c ", Then::Form},  // blanks around the letter, as at the menu
      {"M", Then::Korvanel},
      {"m", Then::Korvanel},
      {"", Then::IntroductionAgain},
      {"Continue", Then::IntroductionAgain},
      {"MC", Then::IntroductionAgain},
      {"CC", Then::IntroductionAgain},
      {"x", Then::IntroductionAgain},
      {"E", Then::IntroductionAgain},
  };
  for (const auto& reply : table) {
    SCOPED_TRACE(std::string("reply \"") + reply.typed + "\"");
    TestApp t;
    const ProgramRun run = run_scripted(t, u.program, std::string(reply.typed) + "<Enter>");
    switch (reply.then) {
      case Then::Form:
        ASSERT_EQ(run.end, ProgramRun::End::KeysRanOut);
        EXPECT_EQ(t.console.row_text(24), messages::kFormHelp);
        EXPECT_EQ(t.console.cursor_row(), 6);
        EXPECT_EQ(t.console.cursor_column(), 47);
        break;
      case Then::Korvanel:
        // Please wait on a cleared screen, the cursor not hidden, then korvanel.
        ASSERT_EQ(run.end, ProgramRun::End::ProgramStarted);
        EXPECT_EQ(run.started, "KORVANEL");
        EXPECT_EQ(t.console.screen(), u.please_wait());
        EXPECT_EQ(cells_not_in(t.console, Colours::Normal, 1, 25), "");
        EXPECT_NE(t.console.cursor_shape(), CursorShape::Hidden);
        break;
      case Then::IntroductionAgain:
        ASSERT_EQ(run.end, ProgramRun::End::KeysRanOut);
        EXPECT_EQ(run.waits.back().screen, u.introduction);
        EXPECT_EQ(t.console.cursor_column(), 18);  // an empty prompt
        break;
    }
    EXPECT_EQ(t.console.beeps(), 0);
    EXPECT_EQ(t.launcher.started.size(), reply.then == Then::Korvanel ? 1u : 0u);
  }
}

TEST_P(UtilityFrame, KorvanelThatCannotStartGivesTheBoxThenTheIntroductionAgain) {
  const Utility& u = GetParam();
  TestApp t;
  t.launcher.available = false;
  const ProgramRun run = run_scripted(t, u.program, "m<Enter><F1>");
  EXPECT_EQ(t.launcher.started, std::vector<std::string>{"KORVANEL"});
  const auto& box = run.waits[run.waits.size() - 2];
  EXPECT_EQ(box.screen, screen_of({{u.please_wait_row, u.please_wait_column, "Please wait"},
                                   {9, 25, "╔════════════════════════════╗"},
                                   {10, 25, "║                            ║"},
                                   {11, 25, "║   PROGRAM NOT AVAILABLE !  ║"},
                                   {12, 25, "║                            ║"},
                                   {13, 25, "║   IT CANNOT BE STARTED     ║"},
                                   {14, 25, "║                            ║"},
                                   {15, 25, "╚════════════════════════════╝"},
                                   {24, 1, kUtilitiesPressAnyKey}}));
  EXPECT_EQ(box.shape, CursorShape::Hidden);
  EXPECT_EQ(box.beeps, 1);
  // Any key, also one that gives no character, brings the introduction back.
  EXPECT_EQ(run.waits.back().screen, u.introduction);
  EXPECT_EQ(t.console.beeps(), 1);
  EXPECT_EQ(t.console.keys_left(), 0u);
}

TEST_P(UtilityFrame, EndInAnyFieldRestartsWithEveryEntryForgotten) {
  const Utility& u = GetParam();
  for (size_t field = 0; field < u.fields.size(); ++field) {
    SCOPED_TRACE("field " + std::to_string(field));
    TestApp t;
    std::string typed;
    for (size_t i = 0; i <= field; ++i) typed += u.fields[i];
    // End, then the form again: the same as it was first drawn.
    const ProgramRun run = run_scripted(t, u.program, "c<Enter>" + typed + "<End>c<Enter>");
    const auto& fresh_form = run.waits[2];
    ASSERT_GE(run.waits.size(), 5u);
    EXPECT_EQ(run.waits[run.waits.size() - 3].screen, u.introduction);
    EXPECT_EQ(run.waits.back().screen, fresh_form.screen);
    EXPECT_EQ(run.waits.back().row, 6);
    EXPECT_EQ(run.waits.back().column, 47);
    EXPECT_EQ(t.console.beeps(), 0);
    EXPECT_TRUE(directory_contents(t.dir.path()).empty());
  }
}

// Ctrl+C leaves the program from every screen (program_main then clears the screen),
// and never for korvanel.
TEST_P(UtilityFrame, CtrlCEndsTheProgramFromEveryScreen) {
  const Utility& u = GetParam();
  const std::string filled = "c<Enter>" + all_fields(u);
  const struct Case {
    std::string keys;
    bool files = false;  // the operation succeeds
  } table[] = {
      {"<CtrlC>"},
      {"m<CtrlC>"},
      {"c<Enter><CtrlC>"},
      {"c<Enter>" + u.fields[0] + "<CtrlC>"},
      {filled + "<CtrlC>"},
      {filled + "<F10><CtrlC>"},        // the disk error box
      {filled + "<F10><CtrlC>", true},  // the result screen
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.keys + (row.files ? ", result" : ""));
    TestApp t;
    if (row.files) {
      for (const auto& name : u.files) testing::write_file(t.dir.path() / "DATA" / name, " 1\r\n");
    }
    const ProgramRun run = run_scripted(t, u.program, row.keys);
    EXPECT_EQ(run.end, ProgramRun::End::CtrlC);
    EXPECT_TRUE(t.launcher.started.empty());
    if (row.files) {
      EXPECT_NE(run.waits.back().screen.find("\n         PRESS ANY KEY"), std::string::npos);
    }
  }
}

TEST_P(UtilityFrame, DiskErrorBoxHasTheUtilitiesPressAnyKeyThenTheIntroductionAgain) {
  const Utility& u = GetParam();
  TestApp t;  // no directory DATA: the operation fails
  const ProgramRun run = run_scripted(t, u.program, "c<Enter>" + all_fields(u) + "<F10>");
  EXPECT_EQ(run.waits.back().screen, testing::kUtilityDiskError);
  EXPECT_EQ(t.console.row_text(24), kUtilitiesPressAnyKey);
  EXPECT_EQ(t.console.beeps(), 2);
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
  EXPECT_EQ(cells_not_in(t.console, Colours::Bright, 7, 13, 25, 54), "");
  EXPECT_EQ(cells_not_in(t.console, Colours::Normal, 1, 23, 1, 24), "");
  EXPECT_EQ(cells_not_in(t.console, Colours::Reverse, 24, 24), "");
  EXPECT_TRUE(directory_contents(t.dir.path()).empty());

  // A key: the introduction, with the disk error handling off again.
  TestApp again;
  const ProgramRun after =
      run_scripted(again, u.program, "c<Enter>" + all_fields(u) + "<F10><Esc>");
  EXPECT_EQ(after.waits.back().screen, u.introduction);
  EXPECT_EQ(again.console.beeps(), 2);
}

// The checks on F10 go through the fields in order; the first that fails beeps and puts
// the cursor back into its field, where typing starts afresh. Only the name is tested,
// and only for being empty or "*".
// Every program's form, as the frame draws it from the program's fields: its title
// underlined, the Drive and Directory field on row 6 with its hint, each file name field
// right after its label, a Fields per Record field where the program asks for one; the
// labels in the normal colours, the fields in reverse; the cursor on each field in turn.
struct Form {
  const char* name;
  void (*program)(App&);
  std::string_view title;
  std::vector<FileNameSlot> files;
  int fields_per_record_row = 0;  // 0: none
};

void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }

class FormLayouts : public ::testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(
    Programs, FormLayouts,
    ::testing::Values(
        Form{"brindak",
             merge_program,
             "MERGE",
             {{"File One: ", 10}, {"File Two: ", 12}, {"New File: ", 15}}},
        Form{"quolmer", rename_program, "RENAME FILE", {{"File Name: ", 10}, {"Rename as: ", 13}}},
        Form{"vorselt", backup_program, "MAKE BACK-UP", {{"File Name: ", 10}}},
        Form{"create", create_program, "CREATE FILE", {{"File Name: ", 10}}, 13},
        Form{"display", view_program, "VIEW FILE", {{"File Name: ", 10}}, 13},
        Form{"print", [](App& app) { list_program(app); }, "LIST FILE", {{"File Name: ", 10}}, 13}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(FormLayouts, FormIsDrawnExactlyAndTheCursorStandsOnEachField) {
  const Form& form = GetParam();
  TestApp t;
  const ProgramRun run = run_scripted(t, form.program, "c<Enter>");
  std::vector<testing::Placed> placed = {{1, 1, form.title},
                                         {6, 1, "Drive and Directory: "},
                                         {6, 48, "  (ex: C:\\DATA)"},
                                         {24, 1, messages::kFormHelp}};
  const std::string rule(form.title.size(), '-');
  placed.push_back({2, 1, rule});
  for (const auto& file : form.files) {
    placed.push_back({file.row, 1, file.label});
    placed.push_back({file.row, static_cast<int>(file.label.size()) + 9, "."});
  }
  if (form.fields_per_record_row != 0) {
    placed.push_back({form.fields_per_record_row, 1, "Fields per Record: "});
    placed.push_back({form.fields_per_record_row, 21, "  (maximum of 5)"});
  }
  EXPECT_EQ(run.waits.back().screen, testing::screen_of(placed));
  EXPECT_EQ(cells_not_in(t.console, Colours::Normal, 1, 5), "");
  EXPECT_EQ(cells_not_in(t.console, Colours::Normal, 6, 6, 1, 21), "");
  EXPECT_EQ(cells_not_in(t.console, Colours::Reverse, 6, 6, 22, 47), "");
  EXPECT_EQ(cells_not_in(t.console, Colours::Normal, 6, 6, 48, 80), "");
  for (const auto& file : form.files) {
    const int field = static_cast<int>(file.label.size()) + 1;
    EXPECT_EQ(cells_not_in(t.console, Colours::Normal, file.row, file.row, 1, field - 1), "");
    EXPECT_EQ(cells_not_in(t.console, Colours::Reverse, file.row, file.row, field, field + 11), "");
    EXPECT_EQ(cells_not_in(t.console, Colours::Normal, file.row, file.row, field + 12, 80), "");
  }
  EXPECT_EQ(cells_not_in(t.console, Colours::Reverse, 24, 24), "");

  // Where the cursor stands: keys typed on the form, then the row, column and shape.
  struct Place {
    std::string keys;
    int row, column;
    CursorShape shape;
  };
  std::vector<Place> places = {{"", 6, 47, CursorShape::Typing},
                               {"C:\\DATA\\ABCDEFGHIJKLMNOPQR", 6, 48, CursorShape::Block}};
  std::string before = "C:\\DATA<Enter>";
  for (const auto& file : form.files) {
    const int field = static_cast<int>(file.label.size()) + 1;
    places.push_back({before, file.row, field + 7, CursorShape::Typing});
    places.push_back({before + "ONE", file.row, field + 7, CursorShape::Typing});
    places.push_back({before + "ONE.", file.row, field + 11, CursorShape::Typing});
    places.push_back({before + "NAMEFILES", file.row, field + 11, CursorShape::Typing});
    places.push_back({before + "ONE.DAT", file.row, field + 12, CursorShape::Block});
    before += "ONE.DAT<Enter>";
  }
  if (form.fields_per_record_row != 0) {
    places.push_back({before, form.fields_per_record_row, 20, CursorShape::Typing});
    places.push_back({before + "3", form.fields_per_record_row, 21, CursorShape::Block});
    before += "3<Enter>";
  }
  places.push_back({before, 6, 47, CursorShape::Typing});  // round again
  for (const auto& place : places) {
    TestApp u;
    run_scripted(u, form.program, "c<Enter>" + place.keys);
    EXPECT_EQ(u.console.cursor_row(), place.row) << place.keys;
    EXPECT_EQ(u.console.cursor_column(), place.column) << place.keys;
    EXPECT_EQ(u.console.cursor_shape(), place.shape) << place.keys;
  }
}

TEST(UtilityForm, F10ChecksTheFieldsInOrder) {
  const struct Case {
    void (*program)(App&);
    const char* keys;  // on the form
    int row;           // where editing resumes (0: the form is accepted)
    int column;        // of the typing cursor there
    int beeps = 1;
  } table[] = {
      {merge_program, "<F10>", 6, 47},
      {merge_program, "<Enter>ONE<Enter>TWO<Enter>NEW<F10>", 6, 47},
      {merge_program, "C:\\DATA<F10>", 10, 18},
      {merge_program, "C:\\DATA<Enter>*<Enter>TWO<Enter>NEW<F10>", 10, 18},
      {merge_program, "C:\\DATA<Enter>.DAT<Enter>TWO<Enter>NEW<F10>", 10, 18},
      {merge_program, "C:\\DATA<Enter>ONE<Enter><Enter>NEW<F10>", 12, 18},
      {merge_program, "C:\\DATA<Enter>ONE<Enter>*.DAT<Enter>NEW<F10>", 12, 18},
      {merge_program, "C:\\DATA<Enter>ONE<Enter>TWO<F10>", 15, 18},
      {merge_program, "C:\\DATA<Enter>ONE<Enter>TWO<Enter>*<F10>", 15, 18},
      // Every failed check beeps again.
      {merge_program, "<F10><F10>", 6, 47, 2},
      {merge_program, "C:\\DATA<F10>*<F10>", 10, 18, 2},
      // A refused field is typed afresh, and the checks go on from the start.
      {merge_program, "C:\\DATA<F10>ONE<F10>", 12, 18, 2},
      {rename_program, "<Enter>OLD<Enter>NEW<F10>", 6, 47},
      {rename_program, "C:\\DATA<Enter>*<Enter>NEW<F10>", 10, 19},
      {rename_program, "C:\\DATA<Enter>OLD<F10>", 13, 19},
      {backup_program, "<Enter>SALES<F10>", 6, 47},
      {backup_program, "C:\\DATA<F10>", 10, 19},
      {backup_program, "C:\\DATA<Enter>*<F10>", 10, 19},
      {backup_program, "C:\\DATA<Enter>*.*<F10>", 10, 19},
      // Every file lies in the form's one directory: a name with a separator is refused.
      {merge_program, "C:\\DATA<Enter>ONE<Enter>SUB/TWO<Enter>NEW<F10>", 12, 18},
      {merge_program, "C:\\DATA<Enter>ONE<Enter>TWO<Enter>..\\N<F10>", 15, 18},
      {backup_program, "C:\\DATA<Enter>SUB\\B.DAT<F10>", 10, 19},
      {backup_program, "C:\\DATA<Enter>B.D/T<F10>", 10, 19},
      // Accepted: the operation runs (and, the files missing, gives the disk error).
      {merge_program, "C:\\DATA<Enter>*A<Enter>T*O.<Enter>N.*<F10>", 0, 0, 2},
      {rename_program, "C:\\DATA<Enter>OLD<Enter>**<F10>", 0, 0, 2},
      {backup_program, "C:\\DATA<Enter>A*.*<F10>", 0, 0, 2},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.keys);
    TestApp t;
    const ProgramRun run = run_scripted(t, row.program, std::string("c<Enter>") + row.keys);
    EXPECT_EQ(t.console.beeps(), row.beeps);
    if (row.row == 0) {
      EXPECT_NE(run.waits.back().screen.find("D I S K   E R R O R"), std::string::npos);
      continue;
    }
    EXPECT_EQ(t.console.cursor_row(), row.row);
    EXPECT_EQ(t.console.cursor_column(), row.column);
    EXPECT_EQ(t.console.cursor_shape(), CursorShape::Typing);
    // No message: the form's help line stays.
    EXPECT_EQ(t.console.row_text(24), messages::kFormHelp);
  }
}

}  // namespace
}  // namespace korvanel
