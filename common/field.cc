/*
 * Runs the keyboard side of a form: visit() places the field's cursor, waits for a key, and either
 * ends the visit on a control key or passes the key to the field's take(); run_form() chains
 * visits, moving on at Enter and asking its check at F10.
 */
#include "field.h"

#include "control_flow.h"

namespace korvanel {

FieldExit visit(Console& console, Field& field, const ControlKeys& keys) {
  field.begin_visit();
  for (;;) {
    const CursorPlace place = field.cursor();
    console.place(place.row, place.column, place.shape);
    const Key key = console.wait_key();
    switch (key.kind) {
      case Key::Kind::Enter: return FieldExit::Enter;
      case Key::Kind::F10: return FieldExit::F10;
      case Key::Kind::Del:
        field.clear(console);
        field.begin_visit();
        continue;
      // Where End is no control key, or Ins and PgDn are not, the break hands the key to take()
      // like any other.
      case Key::Kind::End:
        if (keys.end == ControlKeys::EndKey::Restart) throw ProgramRestart{};
        break;
      case Key::Kind::Ins:
        if (keys.ins_and_pgdn) return FieldExit::Ins;
        break;
      case Key::Kind::PgDn:
        if (keys.ins_and_pgdn) return FieldExit::PgDn;
        break;
      default: break;
    }
    field.take(console, key);
  }
}

void run_form(Console& console, const std::vector<Field*>& fields, const ControlKeys& keys,
              const std::function<std::optional<size_t>()>& check) {
  size_t current = 0;
  for (;;) {
    switch (visit(console, *fields[current], keys)) {
      // Wraps around: with three fields, Enter on field 2 returns to field 0.
      case FieldExit::Enter: current = (current + 1) % fields.size(); break;
      case FieldExit::F10:
        if (auto again = check()) {
          current = *again;
        } else {
          return;
        }
        break;
      // Ins and PgDn end the visit but leave `current` as it is, so the same field is visited
      // again.
      default: break;
    }
  }
}

void show_in_field(Console& console, int row, int column, std::string_view text) {
  console.set_colours(Colours::Reverse);
  console.place(row, column);
  console.print(text);
}

}  // namespace korvanel
