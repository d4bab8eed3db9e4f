#include "rewrite.h"

#include "safe_replacement.h"

namespace korvanel {

void check_changeable(Storage& storage, std::string_view full_path) {
  const FilePlace place = storage.locate(full_path, Purpose::Write);
  if (!place.directory->may_replace(place.name) || !place.directory->open_read(place.name)) {
    storage.disk_errors.fail();
  }
}

std::optional<FileStatus> check_values(Storage& storage, std::string_view full_path) {
  DataReader data = open_data_file(storage, full_path);
  bool ended = false;
  while (!ended && data.written_form()) {
    if (!data.written_run().empty()) continue;
    ended = data.at_end();
    if (!ended) data.read();
  }
  // Once a line is not in the written form the answer is known: the rest is only read.
  double value = 0;
  DataReader::Next next = ended ? DataReader::Next::End : DataReader::Next::Value;
  while (next == DataReader::Next::Value) next = data.next(value);
  if (next == DataReader::Next::Unreadable) storage.disk_errors.fail();
  // What was read is that version only if nothing wrote to the file meanwhile.
  if (!data.written_form() || !data.untouched()) return std::nullopt;
  return data.opened_as();
}

void rewrite_data_file(Storage& storage, std::string_view full_path, const RewritePasses& passes,
                       const FileStatus* checked, const FileStatus* written_form) {
  SafeReplacement replacement(storage, full_path, "DAT");
  const DiskErrorHandling& errors = storage.disk_errors;
  // Opened once the hold is taken, so that it holds what the last rewrite wrote.
  auto input = replacement.directory().open_read(replacement.name());
  if (!input || !replacement.target()) errors.fail();
  auto attributes = input->attributes();
  if (!attributes) errors.fail();

  DataReader data(errors, std::move(input));
  if (!data.opened_as() || data.opened_as()->identity != replacement.target()->identity) {
    errors.fail();
  }
  if (checked != nullptr && !checked->same_version(*data.opened_as())) errors.fail();
  if (written_form != nullptr) data.vouch(*written_form);

  DataWriter writer(errors, replacement.begin(*attributes));
  passes(data, writer);
  writer.finish();
  // Values another program appended meanwhile would be lost with the old file.
  data.expect_unchanged();
  replacement.commit(SafeReplacement::Commit::Replace);
}

}  // namespace korvanel
