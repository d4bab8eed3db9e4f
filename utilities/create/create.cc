#include "create.h"

#include <string>

#include "data_entry_screen.h"
#include "data_file.h"
#include "field_names_screen.h"
#include "messages.h"
#include "safe_replacement.h"
#include "screen.h"
#include "utility_frame.h"

namespace korvanel {
namespace {

constexpr Introduction kIntroduction = {
    .title = "CREATE",
    .text = {"This feature creates a new NUMERIC, KORVANEL file",
             "and fills it with records typed on the screen.",
             "An existing file is never replaced."}};

constexpr std::string_view kTitle = "CREATE FILE";
constexpr int kFileNameRow = 10;
constexpr int kFieldsPerRecordRow = 13;
constexpr std::string_view kExists1 = "   FILE ALREADY EXISTS !    ";
constexpr std::string_view kExists2 = "  CHOOSE ANOTHER FILE NAME  ";
static_assert(kExists1.size() == 28 && kExists2.size() == 28);

}  // namespace

bool name_taken(Storage& storage, std::string_view full_path) {
  // The entry itself, not where it leads: a link that leads nowhere takes the name too.
  const FilePlace place = storage.entry(full_path);
  if (place.directory->status(place.name)) return true;
  // A directory that cannot take the file is told now, before anything is typed.
  if (!place.directory->may_replace(place.name)) storage.disk_errors.fail();
  return false;
}

void create_data_file(Storage& storage, std::string_view full_path,
                      std::span<const double> values) {
  SafeReplacement replacement(storage, full_path, "DAT");
  // Taken since the form was accepted; the commit checks again at the last moment.
  if (replacement.target()) storage.disk_errors.fail();
  DataWriter writer(storage.disk_errors, replacement.begin(replacement.attributes_or(0666)));
  for (double value : values) writer.write(value);
  writer.finish();
  replacement.commit(SafeReplacement::Commit::NoReplace);
}

void create_program(App& app) {
  Console& console = app.console;
  introduction_screen(app, kIntroduction);
  UtilityForm form(console, kTitle, {{"File Name: ", kFileNameRow}}, kFieldsPerRecordRow);
  // Refused before anything is typed, so no one types records for a file that cannot be.
  form.run([&](const UtilityForm& f) -> std::optional<size_t> {
    if (!name_taken(app, f.full_path(0))) return std::nullopt;
    message_box_wait(console, kExists1, kExists2, messages::kUtilityPressAnyKey);
    f.redraw();
    return 0;
  });
  const std::string path = form.full_path(0);

  const auto names = field_names_screen(app, kTitle, form.fields_per_record());
  ValueTable table(form.fields_per_record());
  const int records = collect_records(app, names, table);

  message_box(console, messages::kCreatingNewFile, messages::kBlankHelp);
  create_data_file(app, path, table.first(records));
  result_screen(console, std::string(messages::kFileCreated) + path);
}

}  // namespace korvanel
