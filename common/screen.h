#pragma once

#include <string_view>

#include "console.h"
#include "messages.h"

// Screen elements every program shares: building a screen, the help line, message
// boxes and the help-line message.
namespace korvanel {

inline constexpr int kHelpRow = 24;
inline constexpr int kBoxColumn = 25;

// Sets the normal colours and clears the screen.
void new_screen(Console& console);

// Prints a label in the normal colours and then an empty field of `cells` blanks in
// the reverse colours (or the field's template), leaving the normal colours current.
void print_field(Console& console, std::string_view label, std::string_view field_template);

// Row 24 in the reverse colours. The reverse colours stay current afterwards.
void help_line(Console& console, std::string_view text, bool hide_cursor);

// A framed box of 30 columns from column 25, in the bright colours, drawn over the
// screen. One text: rows 7 to 13, text on row 10. Two texts: rows 9 to 15, texts on 11
// and 13. Then `beeps` beeps first, and the box's help line with the cursor hidden.
void message_box(Console& console, std::string_view text, std::string_view help, int beeps = 0);
void message_box(Console& console, std::string_view first, std::string_view second,
                 std::string_view help, int beeps);

// A two-line box that asks for a key (with the program's own PRESS ANY KEY help line),
// after one beep, then waits for it.
void message_box_wait(Console& console, std::string_view first, std::string_view second,
                      std::string_view help = messages::kPressAnyKeyToContinue);

// The "Enter Selection: " prompt on `row`, and the reply typed there (what fits on the
// row), with the blanks around it removed.
std::string read_selection(Console& console, int row);

// A reply with the blanks around it removed, as the choices compare it.
std::string_view trimmed_reply(std::string_view reply);

// Replaces row 24 with `message` (cursor hidden), waits for a key, then puts the
// screen's own help line back.
void help_line_message(Console& console, std::string_view message, int beeps,
                       std::string_view screen_help);

// The disk error box on a cleared screen, two beeps, the program's own PRESS ANY KEY
// help line, and a key wait.
void disk_error_box(Console& console, std::string_view press_any_key);

// Clears the screen in the normal colours (the Ctrl+C handler and the Exit choice).
void clear_to_normal(Console& console);

}  // namespace korvanel
