#pragma once

#include <cstddef>
#include <string_view>

// What the screens can show of a text: every character a terminal prints as itself, and
// in place of each one it would print as nothing, move the cursor for, or use to reorder
// the text around it, a marker: "?" in the opposite video, so that no "?" in a name can
// be mistaken for it and two different texts never look alike.
namespace korvanel::screen_text {

// A character shown as the marker: a control character (C0, DEL, C1), or one of the
// format characters (general category Cf), the line and paragraph separators and the
// rest of the default-ignorable code points (fillers, variation selectors, tags).
bool unshowable(char32_t code);

// The columns a character takes on the screen, in the locale's character type: 2 for a
// wide one (CJK), 0 for one that combines with the one before, 1 for the rest and for
// the marker.
int columns_of(char32_t code);
// The columns a text takes on the screen, markers included.
int width(std::string_view text);

// A run of a text as a screen shows it: characters shown as themselves, or the marker of
// one character (or of one byte that is no UTF-8).
struct Run {
  std::string_view text;
  bool marker;
};

// Calls `show(Run)` for each run of `text`, in order.
template <typename Show>
void for_each_run(std::string_view text, Show&& show);

// Bytes of the run of showable characters that starts at `pos`, or 0 where the text
// there is shown as a marker (of `marker_size` bytes).
std::size_t showable_run(std::string_view text, std::size_t pos, std::size_t& marker_size);

template <typename Show>
void for_each_run(std::string_view text, Show&& show) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t marker_size = 0;
    const std::size_t n = showable_run(text, pos, marker_size);
    if (n > 0) {
      show(Run{text.substr(pos, n), false});
      pos += n;
    } else {
      show(Run{text.substr(pos, marker_size), true});
      pos += marker_size;
    }
  }
}

}  // namespace korvanel::screen_text
