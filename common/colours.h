#pragma once

namespace korvanel {

// Colour pairs by role: normal 7 on 0, reverse 0 on 7, bright 15 on 0.
enum class Colours { Normal, Reverse, Bright };

// The colours of the marker that stands for a character a screen cannot show: the
// opposite video of the text around it.
constexpr Colours marker_colours(Colours around) {
  return around == Colours::Reverse ? Colours::Normal : Colours::Reverse;
}

// Typing cursor: a thin line low in the cell; block cursor: the whole cell.
enum class CursorShape { Typing, Block, Hidden };

}  // namespace korvanel
