#pragma once

#include <string>
#include <string_view>

#include "app.h"

namespace korvanel {

// vorselt, the back-up program: a copy of a data file under the extension BAK, value by
// value. Its first screen; returns never (a restart, korvanel, or Ctrl+C).
void backup_program(App& app);

// The back-up file's path: the data file's directory and name, and the extension BAK.
std::string backup_path(std::string_view directory, std::string_view name);

// Writes the back-up of `data_path` to `backup_path`, replacing an earlier back-up only
// once the new one is complete. The data file is only read.
void back_up(Storage& storage, std::string_view data_path, std::string_view backup_path);

}  // namespace korvanel
