/*
 * Draws the screen pieces every program shares on a Console: cleared screens, label and field
 * pairs, the help line on kHelpRow, framed message boxes and the selection prompt. A message box
 * is seven 30-column strings that draw_box stacks from kBoxColumn in the bright colours. Each box
 * beeps first, shows its help line with the cursor hidden and updates the console, and the waiting
 * variants then block on a key.
 */
#include "screen.h"

#include <array>
#include <string>

#include "messages.h"

namespace korvanel {
namespace {

std::string repeat(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// Each frame row is 30 columns, a corner, 28 rules and a corner, matching inner() around
// kEmptyInner.
const std::string kFrameTop = "╔" + repeat("═", 28) + "╗";
const std::string kFrameBottom = "╚" + repeat("═", 28) + "╝";
const std::string kEmptyInner(28, ' ');

// No padding is added, so a text row meets the right border only when `text` is 28 columns wide.
std::string inner(std::string_view text) { return "║" + std::string(text) + "║"; }

void draw_box(Console& console, int top, const std::array<std::string, 7>& rows) {
  console.set_colours(Colours::Bright);
  for (int i = 0; i < 7; ++i) {
    console.place(top + i, kBoxColumn);
    console.print_line(rows[i]);
  }
}

void beep_times(Console& console, int beeps) {
  for (int i = 0; i < beeps; ++i) console.beep();
}

}  // namespace

void new_screen(Console& console) {
  console.set_colours(Colours::Normal);
  console.clear();
}

void print_field(Console& console, std::string_view label, std::string_view field_template) {
  console.set_colours(Colours::Normal);
  console.print(label);
  console.set_colours(Colours::Reverse);
  console.print(field_template);
  console.set_colours(Colours::Normal);
}

void help_line(Console& console, std::string_view text, bool hide_cursor) {
  console.set_colours(Colours::Reverse);
  console.place(kHelpRow, 1);
  if (hide_cursor) console.set_cursor(CursorShape::Hidden);
  console.print(text);
}

void message_box(Console& console, std::string_view text, std::string_view help, int beeps) {
  beep_times(console, beeps);
  const std::string empty = inner(kEmptyInner);
  // With the top on row 7, the single text at index 3 lands on row 10.
  draw_box(console, 7, {kFrameTop, empty, empty, inner(text), empty, empty, kFrameBottom});
  help_line(console, help, true);
  console.update();  // a box may stand while work goes on
}

void message_box(Console& console, std::string_view first, std::string_view second,
                 std::string_view help, int beeps) {
  beep_times(console, beeps);
  const std::string empty = inner(kEmptyInner);
  // With the top on row 9, the texts at indexes 2 and 4 land on rows 11 and 13.
  draw_box(console, 9, {kFrameTop, empty, inner(first), empty, inner(second), empty, kFrameBottom});
  help_line(console, help, true);
  console.update();
}

void message_box_wait(Console& console, std::string_view first, std::string_view second,
                      std::string_view help) {
  message_box(console, first, second, help, 1);
  console.wait_key();
}

std::string read_selection(Console& console, int row) {
  // The read is held to what is left of the row after these 17 columns, less one.
  constexpr std::string_view kPrompt = "Enter Selection: ";
  console.place(row, 1);
  console.print(kPrompt);
  // The cursor stays on the row after the last character that fits.
  const std::string line = console.read_line(kScreenColumns - static_cast<int>(kPrompt.size()) - 1);
  return std::string(trimmed_reply(line));
}

std::string_view trimmed_reply(std::string_view reply) {
  const auto first = reply.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // A non-blank exists here, so find_last_not_of cannot be npos; for "  3 " first and last are
  // both 2, giving "3".
  return reply.substr(first, reply.find_last_not_of(' ') - first + 1);
}

void help_line_message(Console& console, std::string_view message, int beeps,
                       std::string_view screen_help) {
  beep_times(console, beeps);
  help_line(console, message, true);
  console.wait_key();
  // The screen's help goes back without hiding the cursor again, and the reverse colours stay
  // current.
  help_line(console, screen_help, false);
}

void disk_error_box(Console& console, std::string_view press_any_key) {
  beep_times(console, 2);
  new_screen(console);
  // No beeps here, because the two were given before the screen was cleared.
  message_box(console, messages::kDiskError, press_any_key, 0);
  console.wait_key();
}

void clear_to_normal(Console& console) {
  console.set_colours(Colours::Normal);
  console.clear();
}

}  // namespace korvanel
