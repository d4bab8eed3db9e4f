#pragma once

#include <string>
#include <string_view>

#include "app.h"

namespace korvanel {

// quolmer, the rename program: gives one file a new name. Its first screen; returns never
// (a restart, korvanel, or Ctrl+C).
void rename_program(App& app);

// Renames the file at `old_path` to `new_path`, never over an existing file: a name that
// is taken, as much as a missing file, is the disk error and changes nothing.
void rename_file(Storage& storage, std::string_view old_path, std::string_view new_path);

// The result line, " File  <old>  Renamed  <new>", and where it is broken when longer
// than a row: before "  Renamed", so each path stays whole on a row of its own.
struct RenameResult {
  std::string line;
  size_t break_at;
};
RenameResult rename_result(std::string_view old_path, std::string_view new_path);

}  // namespace korvanel
