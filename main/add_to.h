#pragma once

#include <span>

#include "app.h"
#include "data_file.h"

namespace korvanel {

// Add To (menu key A): the file specification form, the field names, the data entry,
// and the records appended to the data file. Ends in a program restart.
[[noreturn]] void add_to(App& app);

// The rewrite's passes: every value of the data file, then the new values.
void add_to_passes(DataReader& data, DataWriter& temporary, std::span<const double> new_values);

}  // namespace korvanel
