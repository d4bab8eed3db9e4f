#pragma once

#include "app.h"

namespace korvanel {

// Omit From (menu key O): the file specification form, the check that the file holds
// whole records and no more values than Omit From takes, the record range, and the
// deletion of those records. Every way out is a program restart or the disk error.
[[noreturn]] void omit_from(App& app);

}  // namespace korvanel
