#pragma once

#include <string_view>

#include "app.h"

namespace korvanel {

// The main menu: the first screen of korvanel. Returns when the user chooses Exit;
// every other choice ends in a program restart or another program.
void main_menu(App& app);

}  // namespace korvanel
