#pragma once

#include <cstdint>

#include "app.h"
#include "data_file.h"

namespace korvanel {

// Omit From (menu key O): the file specification form, the check that the file holds
// whole records and no more values than Omit From takes, the record range, and the
// deletion of those records. Every way out is a program restart or the disk error.
[[noreturn]] void omit_from(App& app);

// The rewrite's passes: records `first` to `last` (counted from 1, both kept out) of
// `fields` values each are read and dropped; the values before and after them are copied.
void omit_from_passes(DataReader& data, DataWriter& temporary, int fields, std::int64_t first,
                      std::int64_t last);

}  // namespace korvanel
