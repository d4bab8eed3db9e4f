#include "rename.h"

#include "utility_frame.h"

namespace korvanel {
namespace {

constexpr Introduction kIntroduction = {.title = "RENAME",
                                        .text = {"This feature renames a file.", "", ""},
                                        .continue_row = 11,
                                        .menu_row = 13,
                                        .prompt_row = 20,
                                        .please_wait_column = 34};

constexpr std::string_view kTitle = "RENAME FILE";

enum Files { kFileName, kRenameAs };

}  // namespace

void rename_file(Storage& storage, std::string_view old_path, std::string_view new_path) {
  // The entries themselves: a link is renamed, not what it leads to.
  const FilePlace from = storage.entry(old_path);
  const FilePlace to = storage.entry(new_path);
  // Both names lie in the one directory of the form.
  const auto here = from.directory->status(".");
  const auto there = to.directory->status(".");
  if (!here || !there || here->identity != there->identity) storage.disk_errors.fail();
  // Taking turns with the programs that replace files there.
  storage.hold(*from.directory);
  if (!from.directory->rename_no_replace(from.name, to.name)) storage.disk_errors.fail();
  from.directory->sync();  // renamed already: not a failure of what has happened
}

RenameResult rename_result(std::string_view old_path, std::string_view new_path) {
  const std::string first = " File  " + std::string(old_path);
  return {first + "  Renamed  " + std::string(new_path), first.size()};
}

void rename_program(App& app) {
  introduction_screen(app, kIntroduction);
  UtilityForm form(app.console, kTitle, {{"File Name: ", 10}, {"Rename as: ", 13}});
  form.run();
  const std::string old_path = form.full_path(kFileName);
  const std::string new_path = form.full_path(kRenameAs);
  rename_file(app, old_path, new_path);
  const RenameResult result = rename_result(old_path, new_path);
  result_screen(app.console, result.line, result.break_at);
}

}  // namespace korvanel
