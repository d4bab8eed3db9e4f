#pragma once

#include "app.h"
#include "spooler.h"

namespace korvanel {

// print, the list program: writes the listing of a data file beside it and sends it to
// the print spooler where one is set up. Its first screen; returns never (a restart,
// korvanel, or Ctrl+C).
void list_program(App& app);
void list_program(App& app, const PrintSpooler& spooler);

}  // namespace korvanel
