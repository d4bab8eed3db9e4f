#pragma once

#include <string>

namespace korvanel {

// One key press as the screens see it. Printable characters carry their UTF-8 text;
// the keys the suite acts on have kinds of their own; every other key keeps an
// identity (`code`) so that a text field can count it as one key position.
struct Key {
  enum class Kind { Text, Enter, F10, End, PgDn, PgUp, Home, Ins, Del, Backspace, CtrlC, Other };

  Kind kind = Kind::Other;
  std::string text;  // for Kind::Text
  int code = 0;      // for Kind::Other: the terminal's key code or control character

  static Key character(std::string utf8) { return {Kind::Text, std::move(utf8), 0}; }
  static Key of(Kind kind) { return {kind, {}, 0}; }
  static Key other(int code) { return {Kind::Other, {}, code}; }

  bool is(Kind k) const { return kind == k; }
  bool is_text(std::string_view t) const { return kind == Kind::Text && text == t; }
};

}  // namespace korvanel
