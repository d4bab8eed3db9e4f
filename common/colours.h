#pragma once

namespace korvanel {

// Colour pairs by role: normal 7 on 0, reverse 0 on 7, bright 15 on 0.
enum class Colours { Normal, Reverse, Bright };

// Typing cursor: a thin line low in the cell; block cursor: the whole cell.
enum class CursorShape { Typing, Block, Hidden };

}  // namespace korvanel
