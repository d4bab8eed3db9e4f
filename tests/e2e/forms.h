#pragma once

#include <string>
#include <string_view>

#include "terminal.h"

namespace korvanel::e2e {

// From the menu: the choice, then the file specification form filled with `directory`,
// SALES.DAT and `fields`, and F10.
inline void fill_form(Terminal& t, std::string_view choice, std::string_view directory,
                      int fields) {
  t.type(choice);
  t.press(Key::Enter);
  t.type(directory);
  t.press(Key::Enter);
  t.type("SALES.DAT");
  t.press(Key::Enter);
  t.type(std::to_string(fields));
  t.press(Key::F10);
}

}  // namespace korvanel::e2e
