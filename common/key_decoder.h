#pragma once

#include <cstddef>
#include <string_view>

#include "key.h"

namespace korvanel {

// How the terminal sends characters beyond ASCII: UTF-8, or the locale's own
// character set (read with mbrtowc).
enum class TextEncoding { Utf8, Locale };

struct DecodedKey {
  Key key;
  size_t length = 0;  // bytes of the input the key took; 0: more bytes are needed to tell
};

// The first key in the bytes a terminal sent. Every common form of Home, End, Ins, Del,
// PgUp, PgDn, F1-F12 and the arrows is known whatever the terminal type (xterm, vt220,
// rxvt, the Linux console, with or without modifiers); any other complete escape sequence
// is one key with no character. Esc and a digit together are that function key
// (Esc 0 = F10), for terminals without function keys; Esc before anything else is a key
// of its own.
//
// `complete` says that no more bytes are coming (the Esc delay has passed): an unfinished
// sequence then is decided as it stands (a lone Esc is the Esc key) instead of asking
// for more. `input` must not be empty.
DecodedKey decode_key(std::string_view input, bool complete, TextEncoding encoding);

}  // namespace korvanel
