#include "program.h"

#include <gtest/gtest.h>

#include <string>

namespace korvanel {
namespace {

void no_screen(App&) {}

TEST(ProgramHelp, EachProgramGivesItsOwnTextAndNamesItsOwnManualPage) {
  const ProgramInfo infos[] = {
      {.name = "korvanel", .summary = "The menu.", .press_any_key = "", .first_screen = no_screen,
       .help = "Menu keys.\n"},
      {.name = "brindak", .summary = "The merge.", .press_any_key = "", .first_screen = no_screen},
  };
  for (const ProgramInfo& info : infos) {
    SCOPED_TRACE(std::string(info.name));
    const std::string text = help_text(info);
    const std::string name(info.name);
    EXPECT_TRUE(text.starts_with("Usage: " + name + " [--help | --version]\n\n" +
                                 std::string(info.summary) + "\n\n" + std::string(info.help)))
        << text;
    EXPECT_TRUE(text.ends_with("man " + name + "\n")) << text;
    // What every program reads from its environment.
    for (const char* variable : {"KORVANEL_DRIVE_X", "HOME", "TERM", "NO_COLOR"}) {
      EXPECT_NE(text.find(variable), std::string::npos) << variable;
    }
  }
}

}  // namespace
}  // namespace korvanel
