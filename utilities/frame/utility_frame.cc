/*
 * Holds the screens that the utilities share: the introduction screen, the file form, the working
 * box and the result screen. introduction_screen redraws until the reply is C, which returns, or
 * M, which starts the main program. UtilityForm builds its fields and draws them in its
 * constructor. run then passes the fields to run_form with a completion check: the common rules
 * come first, then the program's own check. redraw shows what the fields currently hold. Both
 * result_screen overloads end in result_key, which waits for a key and throws ProgramRestart, so
 * neither returns.
 */
#include "utility_frame.h"

#include <utility>

#include "control_flow.h"
#include "field.h"
#include "messages.h"
#include "program.h"
#include "screen.h"
#include "screen_text.h"
#include "utf8.h"

namespace korvanel {
namespace {

constexpr std::string_view kContinue = "C) Continue";
constexpr std::string_view kReturnToMenu = "M) Return to Main Menu";
constexpr std::string_view kPleaseWait = "Please wait";
constexpr std::string_view kMainProgram = "KORVANEL";

// The form's directory field and the introduction text share row 6, on different screens.
constexpr int kDirectoryRow = 6;
constexpr int kTextRow = 6;
constexpr int kResultRow = 7;

void draw_introduction(Console& console, const Introduction& intro) {
  new_screen(console);
  console.print_line("");
  console.print_line(intro.title);
  // The underline has as many hyphens as the title has bytes.
  console.print_line(std::string(intro.title.size(), '-'));
  console.place(kTextRow, 1);
  for (auto line : intro.text) console.print_line(line);
  console.print_at(intro.continue_row, intro.choices_column, kContinue);
  console.print_at(intro.menu_row, intro.choices_column, kReturnToMenu);
}

}  // namespace

void introduction_screen(App& app, const Introduction& intro) {
  Console& console = app.console;
  for (;;) {
    draw_introduction(console, intro);
    const std::string reply = read_selection(console, intro.prompt_row);
    // Replies are accepted in either case.
    if (reply == "C" || reply == "c") return;
    if (reply == "M" || reply == "m") {
      new_screen(console);
      console.print_at(intro.please_wait_row, intro.please_wait_column, kPleaseWait);
      // If start_program returns, the loop draws the introduction again.
      start_program(app, kMainProgram, messages::kUtilityPressAnyKey);
    }
  }
}

UtilityForm::UtilityForm(Console& console, std::string_view title, std::vector<FileNameSlot> slots,
                         std::optional<int> fields_per_record_row)
    : console_(console),
      title_(title),
      slots_(std::move(slots)),
      fields_per_record_row_(fields_per_record_row),
      directory_(kDirectoryRow, static_cast<int>(kDirectoryLabel.size()) + 1, kDirectoryCells,
                 TextField::Blank::AsZero) {
  for (const auto& slot : slots_) {
    // Each file field starts one column after its label, counted in UTF-8 characters rather than
    // bytes.
    files_.emplace_back(slot.row, static_cast<int>(utf8::length(slot.label)) + 1);
  }
  if (fields_per_record_row_) {
    fields_per_record_.emplace(*fields_per_record_row_,
                               static_cast<int>(kFieldsPerRecordLabel.size()) + 1);
  }
  // The form is on screen as soon as it is built, before run is called.
  draw();
}

void UtilityForm::redraw() const { draw(); }

void UtilityForm::draw() const {
  new_screen(console_);
  console_.print_line(title_);
  console_.print_line(std::string(title_.size(), '-'));
  console_.place(kDirectoryRow, 1);
  print_field(console_, kDirectoryLabel, std::string(kDirectoryCells, ' '));
  console_.print(kDirectoryHint);
  for (const auto& slot : slots_) {
    console_.place(slot.row, 1);
    print_field(console_, slot.label, FileNameField::kTemplate);
  }
  if (fields_per_record_row_) {
    console_.place(*fields_per_record_row_, 1);
    print_field(console_, kFieldsPerRecordLabel, " ");
    console_.print(kFieldsPerRecordHint);
  }

  // What the fields hold, as they showed it.
  const int directory_column = static_cast<int>(kDirectoryLabel.size()) + 1;
  show_in_field(console_, kDirectoryRow, directory_column, directory_.text());
  for (size_t i = 0; i < slots_.size(); ++i) {
    const int column = static_cast<int>(utf8::length(slots_[i].label)) + 1;
    show_in_field(console_, slots_[i].row, column, files_[i].name());
    // The extension is shown 9 columns after the name's start. For the label "File Name: " the
    // name is at column 12 and the extension at column 21.
    show_in_field(console_, slots_[i].row, column + 9, files_[i].extension());
  }
  // A value of 0 means nothing has been entered yet, so the field is left blank.
  if (fields_per_record_ && fields_per_record_->value() != 0) {
    show_in_field(console_, *fields_per_record_row_,
                  static_cast<int>(kFieldsPerRecordLabel.size()) + 1,
                  std::to_string(fields_per_record_->value()));
  }
  help_line(console_, messages::kFormHelp, false);
}

void UtilityForm::run(const Check& own_check) {
  std::vector<Field*> fields = {&directory_};
  for (auto& file : files_) fields.push_back(&file);
  if (fields_per_record_) fields.push_back(&*fields_per_record_);
  // The check returns the index of the field to go back to: 0 for the directory, 1 to n for the
  // file fields, n+1 for Fields per Record; nullopt accepts the form.
  run_form(console_, fields, {}, [&]() -> std::optional<size_t> {
    if (directory_.text().empty()) {
      console_.beep();
      return 0;
    }
    for (size_t i = 0; i < files_.size(); ++i) {
      if (files_[i].name().empty() || files_[i].name() == "*") {
        console_.beep();
        // The offset of 1 skips the directory field at index 0.
        return i + 1;
      }
    }
    // Every file lies in the form's one directory: a separator in a name would lead out.
    for (size_t i = 0; i < files_.size(); ++i) {
      if (has_separator(files_[i].name()) || has_separator(files_[i].extension())) {
        console_.beep();
        return i + 1;
      }
    }
    if (fields_per_record_ && fields_per_record_->value() == 0) {
      console_.beep();
      return files_.size() + 1;
    }
    if (own_check) {
      // The own check counts file fields only, so 1 is added for the directory field.
      if (auto again = own_check(*this)) return *again + 1;
    }
    return std::nullopt;
  });
}

std::string UtilityForm::full_path(size_t index) const {
  return korvanel::full_path(directory_.text(), files_[index].name(), files_[index].extension());
}

UtilityForm::Check refuse_extension(Console& console, std::string_view extension,
                                    std::string_view message) {
  // The console and both views are captured by reference, so they must outlive the check; the
  // callers here pass constants.
  return [&console, extension, message](const UtilityForm& form) -> std::optional<size_t> {
    if (!is_extension(form.file(0).extension(), extension)) return std::nullopt;
    help_line_message(console, message, 1, messages::kFormHelp);
    // File field 0 becomes form field 1 after run adds its offset.
    return 0;
  };
}

void working_box(Console& console, std::string_view first, std::string_view second) {
  message_box(console, first, second, messages::kBlankHelp, 0);
}

namespace {

[[noreturn]] void result_key(Console& console) {
  help_line(console, messages::kResultPressAnyKey, true);
  console.wait_key();
  // The restart exception carries control back to the program's top-level loop.
  throw ProgramRestart{};
}

}  // namespace

void result_screen(Console& console, std::string_view line, size_t break_at) {
  new_screen(console);
  // One row is used when no break is given or the line fits. A 90-column line with break_at 40 is
  // shown as 40 characters on row 7 and the rest on row 8.
  if (break_at == std::string_view::npos || screen_text::width(line) <= kScreenColumns) {
    console.print_at(kResultRow, 1, line);
  } else {
    console.print_at(kResultRow, 1, line.substr(0, break_at));
    console.print_at(kResultRow + 1, 1, line.substr(break_at));
  }
  result_key(console);
}

void result_screen(Console& console, std::string_view line, std::string_view row_8) {
  new_screen(console);
  console.print_at(kResultRow, 1, line);
  // An empty row_8 leaves row 8 blank.
  if (!row_8.empty()) console.print_at(kResultRow + 1, 1, row_8);
  result_key(console);
}

}  // namespace korvanel
