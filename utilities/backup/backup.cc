/*
 * Runs the vorselt utility. After the introduction screen, a one-field form that refuses files
 * with the BAK extension names a data file, and the program copies it to the same directory and
 * name with the extension BAK. back_up writes the copy through a SafeReplacement, so an earlier
 * back-up is replaced only at the commit. The commit comes after the whole copy is written and the
 * data file is found unchanged. Disk failures are reported through storage.disk_errors.
 */
#include "backup.h"

#include "data_file.h"
#include "messages.h"
#include "paths.h"
#include "safe_replacement.h"
#include "screen.h"
#include "utility_frame.h"

namespace korvanel {
namespace {

constexpr Introduction kIntroduction = {
    .title = "BACK-UP",
    .text = {"This feature creates back-ups of existing ", "NUMERIC, KORVANEL files.", ""},
    .please_wait_row = 6};

constexpr std::string_view kTitle = "MAKE BACK-UP";
constexpr std::string_view kWorking1 = "    CREATING BACK-UP FILE   ";
constexpr std::string_view kWorking2 = "      (RECONSTRUCTION)      ";
// Both rows of the working box must stay exactly 28 characters wide.
static_assert(kWorking1.size() == 28 && kWorking2.size() == 28);
constexpr std::string_view kNoBackUpOfBak =
    "   You may not back-up a file with a .BAK extension!            PRESS ANY KEY   ";
// The refusal fills a whole 80-character help row.
static_assert(kNoBackUpOfBak.size() == 80);

}  // namespace

std::string backup_path(std::string_view directory, std::string_view name) {
  return full_path(directory, name, "BAK");
}

void back_up(Storage& storage, std::string_view data_path, std::string_view backup_path) {
  SafeReplacement replacement(storage, backup_path, "BAK");
  DataReader data = open_data_file(storage, data_path);
  // The opened status supplies the mode from which the copy's attributes are taken.
  if (!data.opened_as()) storage.disk_errors.fail();
  // A back-up is no easier to read than the file it copies.
  DataWriter writer(storage.disk_errors,
                    replacement.begin(replacement.attributes_for_copy(data.opened_as()->mode)));
  writer.copy_rest(data);
  writer.finish();
  // The source is checked only after the copy, so a file changed during copying is caught before
  // the commit.
  data.expect_unchanged();
  // Replace lets the commit take the place of a back-up that already exists.
  replacement.commit(SafeReplacement::Commit::Replace);
}

void backup_program(App& app) {
  Console& console = app.console;
  introduction_screen(app, kIntroduction);
  UtilityForm form(console, kTitle, {{"File Name: ", 10}});
  form.run(refuse_extension(console, "BAK", kNoBackUpOfBak));
  working_box(console, kWorking1, kWorking2);
  // No pause before the copy: a count to 500 is no time on these machines.
  const std::string target = backup_path(form.directory(), form.file(0).name());
  back_up(app, form.full_path(0), target);
  result_screen(console, std::string(messages::kFileCreated) + target);
}

}  // namespace korvanel
