/*
 * Shows the menu, reads one line and acts only on a single letter. A, O and D run their screens in
 * this program, and E returns. Any other letter starts the suite program that has it as its menu
 * letter. A reply that is not exactly one letter, or a letter with no action, just redraws the
 * menu.
 */
#include "main_menu.h"

#include <array>

#include "add_to.h"
#include "directory_screen.h"
#include "file_spec_form.h"
#include "omit_from.h"
#include "program.h"
#include "screen.h"
#include "suite_programs.h"

namespace korvanel {
namespace {

// The rows as the screen shows them.
// clang-format off
constexpr std::array<std::string_view, 21> kMenuRows = {
    "",
    "KORVANEL",
    "--------",
    "",
    "",
    "",
    "",
    "                   D)  Directory               V)  View File",
    "",
    "                   C)  Create                  B)  Back-Up",
    "",
    "                   L)  List                    M)  Merge",
    "",
    "                   A)  Add To                  R)  Rename",
    "",
    "                   O)  Omit From",
    "",
    "                                               E)  Exit to System",
    "",
    "",
    "",
};
// clang-format on
constexpr std::string_view kPrompt = "Enter Selection: ";
constexpr int kPromptRow = 22;
constexpr std::string_view kPleaseWait = "                                   Please wait";

std::string read_selection(Console& console) {
  new_screen(console);
  for (auto row : kMenuRows) console.print_line(row);
  console.place(kPromptRow, 1);
  console.print(kPrompt);
  return console.read_line(kScreenColumns);
}

[[noreturn]] void please_wait_and_start(App& app, std::string_view program) {
  for (int i = 0; i < 6; ++i) app.console.print_line("");
  app.console.print_line(kPleaseWait);
  app.console.set_cursor(CursorShape::Hidden);
  start_program(app, program);
}

}  // namespace

void main_menu(App& app) {
  for (;;) {
    const std::string line = read_selection(app.console);
    new_screen(app.console);
    const std::string_view reply = trimmed_reply(line);
    if (reply.size() != 1) continue;
    const char c = reply[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) continue;
    // Clearing bit 0x20 turns an ASCII lower-case letter into its capital, so 'a' (0x61) becomes
    // 'A' (0x41); capitals are left as they are.
    const char letter = static_cast<char>(c & ~0x20);
    switch (letter) {
      case 'E': return;
      // No break is needed between these cases: add_to, omit_from and directory_screen are
      // [[noreturn]] and leave the loop by throwing ProgramRestart.
      case 'A': add_to(app);
      case 'O': omit_from(app);
      case 'D': directory_screen(app);
      default: break;
    }
    // The replies that start another program of the suite.
    for (const auto& program : kSuitePrograms) {
      // please_wait_and_start does not return, so the first program with this letter is the one
      // started. A letter no program uses falls through to the next pass, which shows the menu
      // again.
      if (program.menu_letter == letter) please_wait_and_start(app, program.bare_name);
    }
  }
}

}  // namespace korvanel
