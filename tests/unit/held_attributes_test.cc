#include "held_attributes.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace korvanel {
namespace {

// What xterm-256color's description has curses send for a key typed in a field (move,
// the field's colours, the character, the cursor back), then its reset to normal.
const std::string kReset = "\033(B\033[m\033[39;49m\033[37m\033[40m";
std::string key_in_field(char c) {
  return "\033[6;23H\033[30m\033[47m" + std::string(1, c) + "\033[6;47H" + kReset;
}

TEST(HeldAttributes, AKeyInAFieldSendsOnlyTheMoveTheCharacterAndTheCursor) {
  HeldAttributes held;
  // Until a reset has gone out, nothing is known of the terminal's attributes.
  EXPECT_EQ(held.filter(key_in_field('a')), "\033[6;23H\033[30m\033[47ma\033[6;47H");
  EXPECT_EQ(held.filter(key_in_field('b')), "\033[6;23H" + kReset + "\033[30m\033[47mb\033[6;47H");
  EXPECT_EQ(held.filter(key_in_field('c')), "\033[6;23Hc\033[6;47H");
  EXPECT_EQ(held.filter(key_in_field('d')), "\033[6;23Hd\033[6;47H");
  // Other attributes, or an erase (which paints with the background), get what was held.
  EXPECT_EQ(held.filter("\033[1;1H\033[1mX" + kReset), "\033[1;1H" + kReset + "\033[1mX");
  EXPECT_EQ(held.filter("\033[2J"), kReset + "\033[2J");
  // What writes past the filter gets what is held, and then nothing is known.
  EXPECT_EQ(held.filter("\033[30m\033[47m"), "");
  EXPECT_EQ(held.release(), "\033[30m\033[47m");
  EXPECT_EQ(held.release(), "");
  EXPECT_EQ(held.filter("\033[30m\033[47mz"), "\033[30m\033[47mz");
}

TEST(HeldAttributes, WhatItDoesNotUnderstandGoesOutAsItCame) {
  HeldAttributes held;
  held.filter(key_in_field('a'));
  held.filter(key_in_field('b'));
  for (const std::string unknown : {"\033[21m", "\033[53m", "\033[38;5m", "\033[4:3m", "\033[11m",
                                    "\033[?1049h", "\0337", "\033[3"}) {
    const std::string out = held.filter(unknown + "x");
    EXPECT_EQ(out.substr(out.size() - unknown.size() - 1), unknown + "x") << unknown.substr(1);
  }
}

// A terminal emulator fed what curses wrote and, beside it, what the filter sent.
class Emulator {
 public:
  Emulator() : vt_(vterm_new(8, 20), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  void write(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  // Each cell's character, colours and attributes.
  std::string cells() const {
    std::string all;
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 20; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, {row, column}, &cell);
        VTermColor fg = cell.fg, bg = cell.bg;
        vterm_screen_convert_color_to_rgb(screen_, &fg);
        vterm_screen_convert_color_to_rgb(screen_, &bg);
        all += std::to_string(cell.chars[0]) + "/" + std::to_string(fg.rgb.red) + "." +
               std::to_string(fg.rgb.green) + "." + std::to_string(fg.rgb.blue) + "/" +
               std::to_string(bg.rgb.red) + "." + std::to_string(bg.rgb.green) + "." +
               std::to_string(bg.rgb.blue) + "/" + std::to_string(cell.attrs.bold) +
               std::to_string(cell.attrs.underline) + std::to_string(cell.attrs.italic) +
               std::to_string(cell.attrs.blink) + std::to_string(cell.attrs.reverse) +
               std::to_string(cell.attrs.strike) + std::to_string(cell.attrs.font) + " ";
      }
      all += "\n";
    }
    return all;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_;
};

// Refreshes made of random pieces of what the descriptions send: every cell must come
// out the same through the filter as without it, and after a release the attributes
// the next text is drawn with too.
TEST(HeldAttributes, TheScreenIsWhatItWouldHaveBeenWithoutIt) {
  const std::vector<std::string> attributes = {
      "\033[m",          "\033[0m",    "\033(B\033[m",   "\033[39;49m",   "\033[37m\033[40m",
      "\033[30m",        "\033[47m",   "\033[1m",        "\033[7m",       "\033[4m",
      "\033[22m",        "\033[27m",   "\033[38;5;200m", "\033[48;5;17m", "\033[97m",
      "\033[104m",       "\033[m\017", "\016",           "\017",          "\033(0",
      "\033(B",          "\033)0",     "\033[0;10;7m",   "\033[0;10m",    "\033[21m",
      "\033[38;2;1;2;3m"};
  const std::vector<std::string> others = {
      "\033[3;4H", "\033[12G", "\r", "\033[?25l", "\033[?25h", "\033[2 q",  // neutral
      "a",         "xyz",      "q",  "\033[K",    "\033[2J",   "\033[5;3H\033[1K"};
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    Emulator plain, filtered;
    HeldAttributes held;
    for (int refresh = 0; refresh < 60; ++refresh) {
      std::string bytes;
      const int pieces = static_cast<int>(random() % 10);
      for (int i = 0; i < pieces; ++i) {
        const auto& from = random() % 2 ? attributes : others;
        bytes += from[random() % from.size()];
      }
      plain.write(bytes);
      filtered.write(held.filter(bytes));
      ASSERT_EQ(filtered.cells(), plain.cells()) << "seed " << seed << ", refresh " << refresh;
    }
    plain.write("\033[8;1HW");
    filtered.write(held.release() + "\033[8;1HW");
    EXPECT_EQ(filtered.cells(), plain.cells()) << "seed " << seed;
  }
}

}  // namespace
}  // namespace korvanel
