#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "colours.h"
#include "key.h"

namespace korvanel {

// The screen the suite was laid out for. Its row 25 is never written, so the terminal
// needs only 24 rows (the checks at start and after a resize ask for 80x24).
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// Every console operation the screens need. Rows and columns count from 1.
// Two implementations: the terminal (ncursesw) and an in-memory grid for tests.
class Console {
 public:
  virtual ~Console() = default;

  virtual void set_colours(Colours colours) = 0;
  // Fills every cell with a blank in the current colours; cursor to row 1, column 1.
  virtual void clear() = 0;
  // Moves the cursor; the shape stays as it was.
  virtual void place(int row, int column) = 0;
  virtual void set_cursor(CursorShape shape) = 0;
  // Writes at the cursor in the current colours; the cursor ends right after the text.
  virtual void print(std::string_view text) = 0;
  virtual void beep() = 0;
  // Brings the screen up to date now. Key waits do this by themselves; a screen that is
  // followed by work rather than a key wait calls it.
  virtual void update() {}
  // Whether Unicode's block and Braille patterns show as such: a UTF-8 locale and a
  // terminal that draws them, in colour (NO_COLOR asks for a plain screen). Where not,
  // a screen draws with ASCII alone.
  virtual bool fine_characters() const { return false; }

  void place(int row, int column, CursorShape shape) {
    place(row, column);
    set_cursor(shape);
  }
  // Prints, then moves the cursor to column 1 of the next row.
  void print_line(std::string_view text);
  void print_at(int row, int column, std::string_view text) {
    place(row, column);
    print(text);
  }

  // Key read: the next waiting key, or nothing at once. Ctrl+C never comes back from
  // here: it is trapped and thrown as CtrlCPressed.
  std::optional<Key> read_key();
  // Blocks until a key arrives (in the kernel, never spinning) and returns it.
  Key wait_key();
  // While the program waits on something other than the keyboard (another program): the
  // descriptor keys arrive on (-1 where there is none to watch), and a look at what has
  // come, which throws CtrlCPressed where Ctrl+C is among it and keeps every other key
  // for the key reads to come.
  virtual int key_descriptor() const { return -1; }
  virtual void look_for_ctrl_c() {}
  // Line input with echo at the cursor, in the current colours: printable keys are
  // added, Backspace takes the last one back, Enter ends. At most `limit` characters,
  // and no more than leave the cursor on its row.
  std::string read_line(int limit);

 protected:
  // Where the terminal or the test script supplies keys; `wait` says whether to block.
  virtual std::optional<Key> next_key(bool wait) = 0;
  virtual int cursor_row() const = 0;
  virtual int cursor_column() const = 0;

 private:
  static Key trapped(Key key);
};

}  // namespace korvanel
