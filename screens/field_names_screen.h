#pragma once

#include <string>
#include <vector>

#include "app.h"

namespace korvanel {

// Asks for a name for each of the `fields` fields of a record, under the task's
// `heading`; returns them once none is empty. Names are labels on the data entry screen
// only, never stored.
std::vector<std::string> field_names_screen(App& app, std::string_view heading, int fields);

}  // namespace korvanel
