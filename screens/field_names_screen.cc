/*
 * Asks for a name for each field of the record, using one ten-cell text field per field, and
 * returns the names in field order once none is empty.
 */
#include "field_names_screen.h"

#include <algorithm>
#include <memory>

#include "field.h"
#include "messages.h"
#include "screen.h"
#include "text_field.h"

namespace korvanel {
namespace {

constexpr int kFirstRow = 5;
constexpr int kRowStep = 3;
constexpr int kNameCells = 10;
constexpr int kNameColumn = 15;

std::string label(int field) { return "Field " + std::to_string(field) + " Name: "; }

}  // namespace

std::vector<std::string> field_names_screen(App& app, std::string_view heading, int fields) {
  Console& console = app.console;
  new_screen(console);
  console.print_line(heading);
  console.print_line(std::string(heading.size(), '-'));
  std::vector<std::unique_ptr<TextField>> names;
  std::vector<Field*> order;
  for (int k = 1; k <= fields; ++k) {
    // Field k sits on row 5 + 3 × (k − 1), so field 1 is on row 5 and field 4 on row 14.
    const int row = kFirstRow + kRowStep * (k - 1);
    console.place(row, 1);
    print_field(console, label(k), std::string(kNameCells, ' '));
    names.push_back(
        std::make_unique<TextField>(row, kNameColumn, kNameCells, TextField::Blank::AsBlank));
    order.push_back(names.back().get());
  }
  help_line(console, messages::kNamesHelp, false);

  // End, Ins and PgDn are no control keys here: a name can hold them like any key.
  ControlKeys keys;
  keys.end = ControlKeys::EndKey::NotControl;
  // Any empty name keeps the form open and sends the cursor back to the first field rather than to
  // the empty one. The not-named message shows on the help line.
  run_form(console, order, keys, [&]() -> std::optional<size_t> {
    const bool unnamed =
        std::any_of(names.begin(), names.end(), [](const auto& n) { return n->text().empty(); });
    if (!unnamed) return std::nullopt;
    help_line_message(console, messages::kFieldNotNamed, 2, messages::kNamesHelp);
    return 0;
  });

  std::vector<std::string> result;
  for (const auto& name : names) result.push_back(name->text());
  return result;
}

}  // namespace korvanel
