#include "held_attributes.h"

#include <cstddef>

namespace korvanel {
namespace {

constexpr char kEsc = '\033';
constexpr char kShiftOut = '\016';
constexpr char kShiftIn = '\017';

// Where each attribute stands in HeldAttributes::Attributes.
constexpr std::size_t kForeground = 0;
constexpr std::size_t kBackground = 1;
constexpr std::size_t kFlag = 1;  // kFlag + n for SGR flag n, 1 to 9
constexpr std::size_t kFont = 11;
constexpr std::size_t kShift = 12;
constexpr std::size_t kSet = 13;  // kSet + 0 for G0, + 1 for G1

enum class Kind {
  Attribute,  // sets attributes: SGR, SI, SO, a character set designated
  Neutral,    // neither depends on them nor changes them: the cursor's place, shape, look
  Other,      // what the attributes touch (text, erasing), or what is not understood
};

struct Token {
  std::string_view bytes;
  Kind kind;
};

bool in(char c, char low, char high) { return c >= low && c <= high; }

// One token of `bytes` from `at`: a control sequence whole, else a byte.
Token next_token(std::string_view bytes, std::size_t at) {
  const char c = bytes[at];
  if (c == kShiftIn || c == kShiftOut) return {bytes.substr(at, 1), Kind::Attribute};
  if (c == '\r' || c == '\b') return {bytes.substr(at, 1), Kind::Neutral};
  if (c != kEsc || at + 1 >= bytes.size()) return {bytes.substr(at, 1), Kind::Other};
  const char second = bytes[at + 1];
  if (second == '(' || second == ')') {
    if (at + 2 >= bytes.size()) return {bytes.substr(at, 1), Kind::Other};
    return {bytes.substr(at, 3), Kind::Attribute};
  }
  if (second != '[') return {bytes.substr(at, 2), Kind::Other};
  std::size_t end = at + 2;
  while (end < bytes.size() && in(bytes[end], 0x30, 0x3F)) ++end;
  const std::string_view parameters = bytes.substr(at + 2, end - at - 2);
  const std::size_t intermediates = end;
  while (end < bytes.size() && in(bytes[end], 0x20, 0x2F)) ++end;
  if (end >= bytes.size() || !in(bytes[end], 0x40, 0x7E)) {
    return {bytes.substr(at, 1), Kind::Other};  // cut short: sent as it stands
  }
  const std::string_view sequence = bytes.substr(at, end + 1 - at);
  const char final = bytes[end];
  const bool plain = intermediates == end && parameters.find_first_of("<=>?:") == parameters.npos;
  if (plain && final == 'm') return {sequence, Kind::Attribute};
  if (plain && std::string_view("HfABCDEFGd").find(final) != std::string_view::npos) {
    return {sequence, Kind::Neutral};
  }
  if (end == intermediates + 1 && bytes[intermediates] == ' ' && final == 'q') {
    return {sequence, Kind::Neutral};  // the cursor's shape
  }
  if (intermediates == end && (final == 'h' || final == 'l') &&
      (parameters == "?25" || parameters == "?12" || parameters == "?12;25")) {
    return {sequence, Kind::Neutral};  // the cursor shown, hidden, blinking
  }
  return {sequence, Kind::Other};
}

// The numbers of an SGR sequence ("" and "0" alike); false for anything else in it.
bool sgr_numbers(std::string_view sequence, std::array<int, 32>& numbers, std::size_t& count) {
  const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  count = 0;
  int number = 0;
  for (std::size_t i = 0; i <= parameters.size(); ++i) {
    if (i == parameters.size() || parameters[i] == ';') {
      if (count == numbers.size()) return false;
      numbers[count++] = number;
      number = 0;
    } else if (in(parameters[i], '0', '9') && number < 1000000) {
      number = number * 10 + (parameters[i] - '0');
    } else {
      return false;
    }
  }
  return true;
}

// A colour given as 38 or 48: 5;n or 2;r;g;b from numbers[i]; false if malformed.
bool extended_colour(const std::array<int, 32>& numbers, std::size_t count, std::size_t& i,
                     int& colour) {
  if (i + 2 < count && numbers[i + 1] == 5 && numbers[i + 2] < 256) {
    colour = numbers[i + 2];
    i += 2;
    return true;
  }
  if (i + 4 < count && numbers[i + 1] == 2 && numbers[i + 2] < 256 && numbers[i + 3] < 256 &&
      numbers[i + 4] < 256) {
    colour = 256 + (numbers[i + 2] << 16) + (numbers[i + 3] << 8) + numbers[i + 4];
    i += 4;
    return true;
  }
  return false;
}

// Applies an attribute token to `a`, noting in `touched` what it set; false where it
// cannot tell what the token does.
bool apply(std::string_view token, HeldAttributes::Attributes& a, std::array<bool, 15>& touched) {
  const auto set = [&](std::size_t which, std::optional<int> value) {
    a[which] = value;
    touched[which] = true;
  };
  if (token[0] == kShiftIn || token[0] == kShiftOut) {
    const int shift = token[0] == kShiftOut ? 1 : 0;
    set(kShift, shift);
    return true;
  }
  if (token[1] == '(' || token[1] == ')') {
    set(kSet + (token[1] == ')' ? 1 : 0), static_cast<unsigned char>(token[2]));
    return true;
  }
  std::array<int, 32> numbers{};
  std::size_t count = 0;
  if (!sgr_numbers(token, numbers, count)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const int n = numbers[i];
    int colour = 0;
    if (n == 0) {
      set(kForeground, -1);
      set(kBackground, -1);
      for (int flag = 1; flag <= 9; ++flag) set(kFlag + flag, 0);
    } else if (n >= 1 && n <= 9) {
      set(kFlag + n, 1);
    } else if (n == 10) {
      // The primary font; on the Linux console, the map of the set the shift selects,
      // which the shift and this then say between them. Other fonts are not followed.
      set(kFont, 10);
    } else if (n == 22) {
      set(kFlag + 1, 0);
      set(kFlag + 2, 0);
    } else if (n >= 23 && n <= 29 && n != 26) {
      set(kFlag + (n - 20), 0);
      if (n == 25) set(kFlag + 6, 0);
    } else if (n >= 30 && n <= 37) {
      set(kForeground, n - 30);
    } else if (n >= 40 && n <= 47) {
      set(kBackground, n - 40);
    } else if (n >= 90 && n <= 97) {
      set(kForeground, n - 90 + 8);
    } else if (n >= 100 && n <= 107) {
      set(kBackground, n - 100 + 8);
    } else if (n == 39 || n == 49) {
      set(n == 39 ? kForeground : kBackground, -1);
    } else if ((n == 38 || n == 48) && extended_colour(numbers, count, i, colour)) {
      set(n == 38 ? kForeground : kBackground, colour);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string HeldAttributes::filter(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    const Token token = next_token(bytes, at);
    at += token.bytes.size();
    if (token.kind == Kind::Attribute) {
      held_ += token.bytes;
    } else {
      if (token.kind == Kind::Other) settle(out);
      out += token.bytes;
    }
  }
  return out;
}

std::string HeldAttributes::release() {
  std::string out;
  settle(out);
  terminal_ = Attributes{};
  return out;
}

// What is held goes out unless it would leave every attribute as the terminal has it.
void HeldAttributes::settle(std::string& out) {
  if (held_.empty()) return;
  Attributes after = terminal_;
  std::array<bool, 15> touched{};
  bool understood = true;
  for (std::size_t at = 0; at < held_.size() && understood;) {
    const Token token = next_token(held_, at);
    at += token.bytes.size();
    understood = apply(token.bytes, after, touched);
  }
  bool unchanged = understood;
  for (std::size_t i = 0; i < after.size() && unchanged; ++i) {
    // Untouched, it is as it was even where unknown; touched, it must be known as before.
    if (touched[i]) unchanged = terminal_[i].has_value() && after[i] == terminal_[i];
  }
  if (!unchanged) {
    out += held_;
    terminal_ = understood ? after : Attributes{};
  }
  held_.clear();
}

}  // namespace korvanel
