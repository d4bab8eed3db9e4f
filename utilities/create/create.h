#pragma once

#include <span>
#include <string_view>

#include "app.h"

namespace korvanel {

// create: a new data file, named on a form, refused when any file has that name, filled
// with records typed on Add To's screens. Its first screen; returns never (a restart,
// korvanel, or Ctrl+C).
void create_program(App& app);

// Whether anything, a link that leads nowhere included, has the name `full_path`. A drive
// that is not ready or a directory that cannot be opened is the disk error.
bool name_taken(Storage& storage, std::string_view full_path);

// Writes `values` to a new file at `full_path` with the permission bits 0666 as the
// umask narrows them. It appears complete or not at all, and never in place of a file
// that has taken the name meanwhile: that is the disk error.
void create_data_file(Storage& storage, std::string_view full_path, std::span<const double> values);

}  // namespace korvanel
