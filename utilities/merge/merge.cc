/*
 * Runs the merge utility: an introduction screen, a form for three paths, then a New File holding
 * every value of File One followed by every value of File Two. merge_files opens both sources
 * before the replacement file is begun, copies each through one DataWriter, and checks both
 * readers saw no change. Only then does it commit, so a failure at any step stops before the New
 * File takes its name.
 */
#include "merge.h"

#include "data_file.h"
#include "messages.h"
#include "safe_replacement.h"
#include "utility_frame.h"

namespace korvanel {
namespace {

constexpr Introduction kIntroduction = {
    .title = "MERGE",
    .text = {"This feature creates a file which consists of the ",
             "contents of two NUMERIC, KORVANEL files. ",
             "The two files to be merged into a third file are NOT altered. "},
    .choices_column = 27,
    .continue_row = 14};

constexpr std::string_view kTitle = "MERGE";
constexpr std::string_view kWorking2 = "        ( MERGER )          ";
// The assertion holds the working-box text at exactly 28 columns.
static_assert(kWorking2.size() == 28);

// Indexes the form's fields in the order they are listed when the form is built.
enum Files { kFileOne, kFileTwo, kNewFile };

}  // namespace

void merge_files(Storage& storage, std::string_view file_one, std::string_view file_two,
                 std::string_view new_file) {
  SafeReplacement replacement(storage, new_file, "FIL");
  // Both are opened before anything is made: one that cannot be read changes nothing.
  DataReader one = open_data_file(storage, file_one);
  DataReader two = open_data_file(storage, file_two);
  // The writer reports through the same disk-error channel as the readers.
  DataWriter writer(storage.disk_errors, replacement.begin(replacement.attributes_or(0666)));
  writer.copy_rest(one);
  writer.copy_rest(two);
  writer.finish();
  // Checked after the copy, so a source changed while it was read fails before the commit.
  one.expect_unchanged();
  two.expect_unchanged();
  replacement.commit(SafeReplacement::Commit::Replace);
}

void merge_program(App& app) {
  introduction_screen(app, kIntroduction);
  UtilityForm form(app.console, kTitle,
                   {{"File One: ", 10}, {"File Two: ", 12}, {"New File: ", 15}});
  form.run();
  working_box(app.console, messages::kCreatingNewFile, kWorking2);
  // Paths are made whole by the form, so the same file may be named more than once.
  merge_files(app, form.full_path(kFileOne), form.full_path(kFileTwo), form.full_path(kNewFile));
  result_screen(app.console, std::string(messages::kFileCreated) + form.full_path(kNewFile));
}

}  // namespace korvanel
