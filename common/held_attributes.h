#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvanel {

// Curses ends every refresh by putting the terminal's attributes back to normal and
// starts the next one by setting them again: for a key typed in a field that is more
// than half of what goes out. The attribute settings (SGR, character sets) at the end of
// a refresh are held back instead; when the next refresh, before it writes anything the
// attributes touch, sets the very attributes the terminal still has, neither goes out.
// Whenever they would differ, or a sequence is not understood, what was held goes out
// in its place first, so the terminal always ends up as curses meant it.
class HeldAttributes {
 public:
  // What to send for `bytes`, which curses wrote for one refresh.
  std::string filter(std::string_view bytes);
  // Whatever is held, for anything that writes to the terminal past `filter` (it then
  // knows nothing of the attributes until a reset has gone through it again).
  std::string release();

  // The terminal's attributes, each unknown until a sequence sets it: the colours, the
  // SGR flags 1 to 9, the primary font (SGR 10), the shift (SI, SO), G0 and G1.
  using Attributes = std::array<std::optional<int>, 15>;

 private:
  void settle(std::string& out);

  Attributes terminal_{};  // as the bytes sent so far left them
  std::string held_;
};

}  // namespace korvanel
