/*
 * Draws the file specification form and runs its three fields (directory, file name, fields per
 * record) through run_form until the check accepts them, then packs what was typed, and the full
 * path built from it, into a FileSpec. draw prints every label and blank field picture first. The
 * field objects only edit cells already on the screen, so the rows draw prints must line up with
 * kDirectoryRow, kFileNameRow and kFieldsRow.
 */
#include "file_spec_form.h"

#include "field.h"
#include "fields_per_record_field.h"
#include "file_name_field.h"
#include "messages.h"
#include "screen.h"
#include "text_field.h"

namespace korvanel {
namespace {

constexpr std::string_view kFileNameLabel = "File Name: ";

constexpr int kDirectoryRow = 5;
constexpr int kFileNameRow = 8;
constexpr int kFieldsRow = 11;

void draw(Console& console, std::string_view heading) {
  new_screen(console);
  console.print_line(heading);
  console.print_line(std::string(heading.size(), '-'));
  console.print_line("");
  console.print_line("");
  print_field(console, kDirectoryLabel, std::string(kDirectoryCells, ' '));
  console.print_line(kDirectoryHint);
  console.print_line("");
  console.print_line("");
  print_field(console, kFileNameLabel, FileNameField::kTemplate);
  console.print_line("");
  console.print_line("");
  console.print_line("");
  print_field(console, kFieldsPerRecordLabel, " ");
  console.print_line(kFieldsPerRecordHint);
  console.print_line("");
  help_line(console, messages::kFormHelp, false);
}

}  // namespace

FileSpec file_spec_form(App& app, std::string_view heading) {
  Console& console = app.console;
  draw(console, heading);
  const int name_column = static_cast<int>(kFileNameLabel.size()) + 1;
  TextField directory(kDirectoryRow, static_cast<int>(kDirectoryLabel.size()) + 1, kDirectoryCells,
                      TextField::Blank::AsZero);
  FileNameField file_name(kFileNameRow, name_column);
  FieldsPerRecordField fields(kFieldsRow, static_cast<int>(kFieldsPerRecordLabel.size()) + 1);

  // The check returns the index of the first field that fails and beeps: 0 for the directory, 1
  // for the file name, 2 for fields per record. Returning nothing accepts the form. A blank file
  // name is turned away, and so is a bare "*", as well as a zero field count.
  run_form(console, {&directory, &file_name, &fields}, {}, [&]() -> std::optional<size_t> {
    std::optional<size_t> again;
    if (directory.text().empty()) {
      again = 0;
    } else if (file_name.name().empty() || file_name.name() == "*" ||
               has_separator(file_name.name()) || has_separator(file_name.extension())) {
      // The file lies in the directory typed: a separator in its name would lead out.
      again = 1;
    } else if (fields.value() == 0) {
      again = 2;
    }
    if (again) console.beep();
    return again;
  });

  return FileSpec{directory.text(), file_name.name(), file_name.extension(), fields.value(),
                  full_path(directory.text(), file_name.name(), file_name.extension())};
}

}  // namespace korvanel
