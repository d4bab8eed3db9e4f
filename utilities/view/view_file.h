#pragma once

#include "app.h"

namespace korvanel {

// display, the View File program: the records of a data file, a page at a time, with
// their record numbers; the file is only read. Its first screen; returns never (a
// restart, korvanel, or Ctrl+C).
void view_program(App& app);

}  // namespace korvanel
