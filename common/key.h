#pragma once

#include <string>
#include <string_view>

namespace korvanel {

// One key press as the screens see it. Printable characters carry their UTF-8 text;
// the keys the suite acts on have kinds of their own; every other key keeps an
// identity (`code`) so that a text field can count it as one key position.
struct Key {
  enum class Kind { Text, Enter, F10, End, Home, PgUp, PgDn, Ins, Del, Backspace, CtrlC, Other };

  Kind kind = Kind::Other;
  std::string text;  // for Kind::Text
  int code = 0;      // for Kind::Other: a control character, a byte, or a KeyCode below

  static Key character(std::string utf8) { return {Kind::Text, std::move(utf8), 0}; }
  static Key of(Kind kind) { return {kind, {}, 0}; }
  static Key other(int code) { return {Kind::Other, {}, code}; }

  bool is(Kind k) const { return kind == k; }
  bool is_text(std::string_view t) const { return kind == Kind::Text && text == t; }
  bool is_other(int c) const { return kind == Kind::Other && code == c; }
};

// A byte typed in a locale that is not UTF-8 and that its character set cannot read
// stands in a key's text as a character of its own from a private range, so that the
// byte reaches a file's name as typed (see PathMap) and shows as "?".
inline constexpr char32_t kRawByteBase = 0xF700;  // byte b is kRawByteBase + b, b >= 0x80
inline constexpr bool is_raw_byte(char32_t code) {
  return code >= kRawByteBase + 0x80 && code <= kRawByteBase + 0xFF;
}

// Codes of the keys of Kind::Other that are no single byte: above every byte value,
// so a control character (0-31) or a byte the locale cannot read (128-255) keeps its own.
namespace key_code {
inline constexpr int kEsc = 27;
inline constexpr int kFunction = 0x1000;  // F1 is kFunction + 1, ... F20 kFunction + 20
inline constexpr int kUp = 0x1100;
inline constexpr int kDown = 0x1101;
inline constexpr int kRight = 0x1102;
inline constexpr int kLeft = 0x1103;
inline constexpr int kKeypadCentre = 0x1104;
inline constexpr int kBackTab = 0x1105;
// A complete escape sequence of no known key: still one key, never characters.
inline constexpr int kUnknownSequence = 0x11FF;
constexpr int function(int n) { return kFunction + n; }
}  // namespace key_code

}  // namespace korvanel
