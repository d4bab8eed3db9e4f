#include "add_to.h"

#include <optional>

#include "data_entry_screen.h"
#include "data_file.h"
#include "field_names_screen.h"
#include "file_spec_form.h"
#include "messages.h"
#include "rewrite.h"
#include "screen.h"

namespace korvanel {
namespace {

constexpr std::string_view kAdditionMade = "        ADDITION MADE TO ";

}  // namespace

void add_to_passes(DataReader& data, DataWriter& temporary, std::span<const double> new_values) {
  temporary.copy_rest(data);
  for (double value : new_values) temporary.write(value);
}

void add_to(App& app) {
  Console& console = app.console;
  const FileSpec spec = file_spec_form(app, kAddToHeading);

  // A data file that cannot be read, holds a value that cannot be read, or may not be
  // written is reported now, before anything is typed.
  check_changeable(app, spec.full_path);
  help_line(console, messages::kCheckingFileHelp, true);
  console.update();
  // Read once: where the file is all in the written form and still this version at the
  // rewrite, its bytes are copied as they stand.
  const std::optional<FileStatus> written_form = check_values(app, spec.full_path);

  const auto names = field_names_screen(app, kAddToHeading, spec.fields_per_record);
  ValueTable table(spec.fields_per_record);
  const int records = collect_records(app, names, table);

  message_box(console, messages::kAddingData, messages::kBlankHelp);
  rewrite_data_file(
      app, spec.full_path,
      [&](DataReader& data, DataWriter& temporary) {
        add_to_passes(data, temporary, table.first(records));
      },
      nullptr, written_form ? &*written_form : nullptr);

  new_screen(console);
  for (int row = 1; row <= 6; ++row) console.print_line("");
  console.print_line(std::string(kAdditionMade) + spec.full_path);
  help_line(console, messages::kPressAnyKeyToContinue, true);
  console.wait_key();
  throw ProgramRestart{};
}

}  // namespace korvanel
