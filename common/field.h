#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "console.h"

namespace korvanel {

// Where a field wants the cursor: on its last cell while it takes keys (typing cursor),
// right of it once it is full (block cursor).
struct CursorPlace {
  int row;
  int column;
  CursorShape shape;
};

// One input field of a form. The kind decides which keys it takes in and how it shows
// them; the visit (below) handles the control keys the same way for every kind.
class Field {
 public:
  virtual ~Field() = default;
  // A visit begins: the edit buffer is emptied; what the field shows and holds stays,
  // so the first key taken in replaces it.
  virtual void begin_visit() = 0;
  virtual CursorPlace cursor() const = 0;
  // A key that is no control key here: taken in, or ignored without a sound.
  virtual void take(Console& console, const Key& key) = 0;
  // Shows the field's empty template and empties its value (Del).
  virtual void clear(Console& console) = 0;
};

// The keys that end a visit and go back to the screen.
enum class FieldExit { Enter, F10, Ins, PgDn };

// How a screen treats the keys beyond Enter, Del and F10.
struct ControlKeys {
  enum class EndKey { Restart, NotControl };
  EndKey end = EndKey::Restart;  // NotControl: the kind takes End like any other key
  bool ins_and_pgdn = false;     // the data entry screen's Ins and PgDn
};

// Visits a field until Enter, F10 (or Ins, PgDn where they are control keys) ends it.
// Del clears the field and begins the visit again; End restarts the program.
FieldExit visit(Console& console, Field& field, const ControlKeys& keys);

// A form of fields visited in order: Enter goes to the next (after the last, the first);
// F10 runs `check`, which gives the field to visit again, or nothing to accept the form.
void run_form(Console& console, const std::vector<Field*>& fields, const ControlKeys& keys,
              const std::function<std::optional<size_t>()>& check);

// Writes `text` over a field's cells in the reverse colours.
void show_in_field(Console& console, int row, int column, std::string_view text);

}  // namespace korvanel
