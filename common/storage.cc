/*
 * Resolves paths as the user typed them into open directories and entry names, throwing the disk
 * error whenever the path map or the file system gives nothing back. Every lookup goes through
 * mapped first; hold turns an interrupted wait into Terminated.
 */
#include "storage.h"

namespace korvanel {

std::filesystem::path Storage::mapped(std::string_view typed) {
  auto path = paths.map(typed);
  // fail() never returns, so the move below only runs on a mapped path.
  if (!path) disk_errors.fail();
  return std::move(*path);
}

FilePlace Storage::locate(std::string_view typed, Purpose purpose) {
  FilePlace place;
  place.directory = files.locate(mapped(typed), place.name, purpose);
  if (!place.directory) disk_errors.fail();
  return place;
}

FilePlace Storage::entry(std::string_view typed) {
  const std::filesystem::path path = mapped(typed);
  // A path with no last name has nothing to make or rename.
  if (!path.has_filename()) disk_errors.fail();
  FilePlace place{files.open_directory(path.parent_path(), Purpose::Write),
                  path.filename().string()};
  if (!place.directory) disk_errors.fail();
  return place;
}

std::unique_ptr<Directory> Storage::open_directory(std::string_view typed, Purpose purpose) {
  auto directory = files.open_directory(mapped(typed), purpose);
  if (!directory) disk_errors.fail();
  return directory;
}

void Storage::hold(Directory& directory) {
  // Any outcome other than Held or Interrupted is the disk error.
  switch (directory.hold(hold_timeout, interruption)) {
    case Directory::Hold::Held: return;
    // Nothing has been written yet: the program may end at once.
    case Directory::Hold::Interrupted: throw Terminated{interruption.ending()};
    default: disk_errors.fail();
  }
}

}  // namespace korvanel
