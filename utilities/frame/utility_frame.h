#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "fields_per_record_field.h"
#include "file_name_field.h"
#include "text_field.h"

// What the suite's utility programs share: the introduction screen with its choice
// between going on and going back to the main menu, the form of a directory and file
// names, the working box and the result screen. Each utility is a loop of these, and
// every outcome but the main menu and Ctrl+C is a program restart that shows the
// introduction screen again.
namespace korvanel {

// A utility's introduction screen: its title (row 2, with hyphens under it), up to three
// rows of text from row 6, where its two choices stand, where the prompt and the Please
// wait text go. The places given are those of the programs the menu calls companions
// (create, display, print); the others say where theirs differ.
struct Introduction {
  std::string_view title;
  std::array<std::string_view, 3> text;
  int choices_column = 29;
  int continue_row = 13;
  int menu_row = 16;
  int prompt_row = 22;
  int please_wait_row = 8;
  int please_wait_column = 33;
};

// Shows the introduction screen until the reply is C (returns) or M (starts korvanel
// behind the Please wait text; a korvanel that cannot be started gives its box and a
// program restart). Any other reply shows the screen again.
void introduction_screen(App& app, const Introduction& introduction);

// One file name field of a form: its label from column 1, the 12 cells right after it.
struct FileNameSlot {
  std::string_view label;
  int row;
};

// A utility's form: the title, the Drive and Directory field on row 6, the file name
// fields, where a program asks for it a Fields per Record field, and the form's help
// line. Editing begins in the Drive and Directory field; Enter goes through the fields in
// that order.
class UtilityForm {
 public:
  // The program's own check on F10, after the common ones: the index of the file name
  // field to go back to (it gives its own beep or message), or nothing to accept.
  using Check = std::function<std::optional<size_t>(const UtilityForm&)>;

  UtilityForm(Console& console, std::string_view title, std::vector<FileNameSlot> slots,
              std::optional<int> fields_per_record_row = std::nullopt);

  // Edits until F10 finds the form complete; End restarts the program.
  void run(const Check& own_check = nullptr);
  // Draws the whole form again with what its fields hold, after a box drawn over it.
  void redraw() const;

  const std::string& directory() const { return directory_.text(); }
  const FileNameField& file(size_t index) const { return files_[index]; }
  // 1 to 5; only on a form that asks for it.
  int fields_per_record() const { return fields_per_record_ ? fields_per_record_->value() : 0; }
  // The file's full path: the directory text, a "\" unless it ends with one, the name, a
  // point and the extension.
  std::string full_path(size_t index) const;

 private:
  void draw() const;

  Console& console_;
  std::string title_;
  std::vector<FileNameSlot> slots_;
  std::optional<int> fields_per_record_row_;
  TextField directory_;
  std::vector<FileNameField> files_;
  std::optional<FieldsPerRecordField> fields_per_record_;
};

// The own check of a utility that writes a file beside its data file under the extension
// `extension` (capital letters): a data file of that extension, in any case, is refused
// with one beep and `message` on row 24 (80 characters), then File Name again, so that
// the file written can never take the data file's place.
UtilityForm::Check refuse_extension(Console& console, std::string_view extension,
                                    std::string_view message);

// The two-line box shown while the utility writes, over the form, without a beep; the
// help line is blank and the cursor hidden.
void working_box(Console& console, std::string_view first, std::string_view second);

// The result screen: the result line from row 7 (continued on row 8 where it is longer
// than a row, at `break_at`), "PRESS ANY KEY", a key, then a program restart.
[[noreturn]] void result_screen(Console& console, std::string_view line,
                                size_t break_at = std::string_view::npos);
// The same with a line of its own on row 8 (nothing when it is empty).
[[noreturn]] void result_screen(Console& console, std::string_view line, std::string_view row_8);

}  // namespace korvanel
