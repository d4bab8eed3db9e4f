/*
 * Turns keys and raw terminal bytes into readable text for test expectations and failure messages:
 * describe names a key by its kind, adding a Text key's characters or an Other key's numeric code,
 * and printable spells bytes one by one with a space after each.
 */
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "key.h"

namespace korvanel::testing {

// A key as a test failure shows it.
inline std::string describe(const Key& key) {
  using Kind = Key::Kind;
  switch (key.kind) {
    case Kind::Text: return "text \"" + key.text + "\"";
    case Kind::Enter: return "Enter";
    case Kind::F10: return "F10";
    case Kind::End: return "End";
    case Kind::Home: return "Home";
    case Kind::PgUp: return "PgUp";
    case Kind::PgDn: return "PgDn";
    case Kind::Ins: return "Ins";
    case Kind::Del: return "Del";
    case Kind::Backspace: return "Backspace";
    case Kind::CtrlC: return "Ctrl+C";
    case Kind::Other: return "other " + std::to_string(key.code);
  }
  return "?";
}

// Bytes a terminal sent, readable: "ESC [ 4 ~", "\xC3 ".
inline std::string printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "ESC ";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X ", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
      out += ' ';
    }
  }
  return out;
}

}  // namespace korvanel::testing
