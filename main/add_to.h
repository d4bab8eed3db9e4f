#pragma once

#include "app.h"

namespace korvanel {

// Add To (menu key A): the file specification form, the field names, the data entry,
// and the records appended to the data file. Ends in a program restart.
[[noreturn]] void add_to(App& app);

}  // namespace korvanel
