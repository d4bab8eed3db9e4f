#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "app.h"
#include "data_file.h"

namespace korvanel {

// Which values of the data file are copied, which are read and dropped, and which new
// values follow them; one value at a time, in file order.
using RewritePasses = std::function<void(DataReader& data, DataWriter& temporary)>;

// The one way the suite changes a data file. Arms the disk error handling, waits for the
// hold on the data file's directory, opens the data file (the file a symbolic link leads
// to), writes a new DUMMY.DAT beside it through the passes with the data file's
// permission bits, syncs it, and renames it over the data file in one atomic step. Any
// failure is the disk error and leaves the data file as it was; the partly written
// temporary file is removed. An existing file named DUMMY.DAT, the data file itself
// included, is never touched: another, unused name serves instead.
void rewrite_data_file(App& app, std::string_view full_path, const RewritePasses& passes);

// Add To: every value of the data file, then the new values.
void add_to_passes(DataReader& data, DataWriter& temporary, std::span<const double> new_values);

// Omit From: records `first` to `last` (counted from 1, both kept out) of `fields` values
// each are read and dropped; the values before and after them are copied.
void omit_from_passes(DataReader& data, DataWriter& temporary, int fields, std::int64_t first,
                      std::int64_t last);

}  // namespace korvanel
