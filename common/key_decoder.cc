#include "key_decoder.h"

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>

#include "utf8.h"

namespace korvanel {
namespace {

using Kind = Key::Kind;

// Longer than any key a terminal sends: what has no final byte by then is not waited on.
constexpr size_t kLongestSequence = 32;

DecodedKey more() { return {Key{}, 0}; }
Key unknown() { return Key::other(key_code::kUnknownSequence); }
Key function_key(int n) { return n == 10 ? Key::of(Kind::F10) : Key::other(key_code::function(n)); }

Key control_key(unsigned char byte) {
  switch (byte) {
    case 3: return Key::of(Kind::CtrlC);
    case 8:
    case 0x7F: return Key::of(Kind::Backspace);
    case 10:
    case 13: return Key::of(Kind::Enter);
    default: return Key::other(byte);
  }
}

// "ESC [ n ~", and rxvt's "$" (Shift), "^" (Ctrl) and "@" (both) in place of "~".
Key numbered_key(int n) {
  switch (n) {
    case 1:
    case 7: return Key::of(Kind::Home);
    case 2: return Key::of(Kind::Ins);
    case 3: return Key::of(Kind::Del);
    case 4:
    case 8: return Key::of(Kind::End);
    case 5: return Key::of(Kind::PgUp);
    case 6: return Key::of(Kind::PgDn);
    default: break;
  }
  // F1 to F20 as the VT220 numbers them; the gaps are between its groups of keys.
  constexpr int kFunctionNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                      23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 20; ++i) {
    if (kFunctionNumbers[i] == n) return function_key(i + 1);
  }
  return unknown();
}

// The keys named by a final letter, alike after CSI and SS3: lower-case arrows are rxvt's
// shifted (CSI) and control (SS3) arrows; "G" is the Linux console's keypad 5.
std::optional<Key> lettered_key(char final) {
  switch (final) {
    case 'A':
    case 'a': return Key::other(key_code::kUp);
    case 'B':
    case 'b': return Key::other(key_code::kDown);
    case 'C':
    case 'c': return Key::other(key_code::kRight);
    case 'D':
    case 'd': return Key::other(key_code::kLeft);
    case 'H': return Key::of(Kind::Home);
    case 'F': return Key::of(Kind::End);
    case 'E':
    case 'G': return Key::other(key_code::kKeypadCentre);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return function_key(final - 'P' + 1);
    case 'Z': return Key::other(key_code::kBackTab);
    default: return std::nullopt;
  }
}

bool parameter_byte(char c) { return c >= 0x30 && c <= 0x3F; }
bool intermediate_byte(char c) { return c >= 0x20 && c <= 0x2F; }
bool final_byte(char c) { return c >= 0x40 && c <= 0x7E; }

// Bytes so far of a sequence whose end has not come. One that runs on is cut at the
// longest length, wherever the bytes were split when they came.
DecodedKey unfinished(std::string_view input, bool complete) {
  if (!complete && input.size() < kLongestSequence) return more();
  return {unknown(), std::min(input.size(), kLongestSequence)};
}

// The key of "ESC [ parameters final": modifiers (the numbers after ";") do not change
// which key it is.
Key csi_key(std::string_view parameters, char final) {
  for (char c : parameters) {
    if (!(c >= '0' && c <= '9') && c != ';') return unknown();  // private: mouse, replies
  }
  const std::string_view first = parameters.substr(0, parameters.find(';'));
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    if (first.empty() || first.size() > 3) return unknown();
    int n = 0;
    for (char c : first) n = n * 10 + (c - '0');
    return numbered_key(n);
  }
  return lettered_key(final).value_or(unknown());
}

DecodedKey csi(std::string_view input, bool complete) {
  if (input.size() > 2 && input[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A .. E
    if (input.size() < 4) return unfinished(input, complete);
    const char c = input[3];
    return {c >= 'A' && c <= 'E' ? function_key(c - 'A' + 1) : unknown(), 4};
  }
  // What a key's sequence holds comes within its longest length: bytes past it do not
  // change the key.
  const std::string_view head = input.substr(0, kLongestSequence);
  size_t i = 2;
  while (i < head.size() && parameter_byte(head[i])) ++i;
  const size_t parameters_end = i;
  // "$" ends rxvt's shifted keys, although it is an intermediate byte in the standard.
  while (i < head.size() && intermediate_byte(head[i]) && head[i] != '$') ++i;
  if (i == head.size()) return unfinished(input, complete);
  const char final = input[i];
  // A byte that belongs to no sequence ends this one, and is a key of its own.
  if (!final_byte(final) && final != '$') return {unknown(), i};
  if (i != parameters_end) return {unknown(), i + 1};  // with intermediate bytes: no key
  return {csi_key(input.substr(2, parameters_end - 2), final), i + 1};
}

// The numeric keypad in application mode, which the suite leaves as it finds it: its
// keys type what they show. (ESC O l is the VT220's and xterm's comma; the Linux
// console's keypad sends it for "+" and F2 to F4 for its other operators.)
std::optional<Key> keypad_key(char final) {
  if (final >= 'p' && final <= 'y')
    return Key::character(std::string(1, static_cast<char>('0' + final - 'p')));
  switch (final) {
    case 'M': return Key::of(Kind::Enter);
    case 'j': return Key::character("*");
    case 'k': return Key::character("+");
    case 'l': return Key::character(",");
    case 'm': return Key::character("-");
    case 'n': return Key::character(".");
    case 'o': return Key::character("/");
    case 'X': return Key::character("=");
    default: return std::nullopt;
  }
}

DecodedKey ss3(std::string_view input, bool complete) {
  const std::string_view head = input.substr(0, kLongestSequence);
  size_t i = 2;
  while (i < head.size() && parameter_byte(head[i])) ++i;  // old xterms' ESC O 5 P
  if (i == head.size()) return unfinished(input, complete);
  const char final = input[i];
  if (!final_byte(final)) return {unknown(), i};
  if (auto key = keypad_key(final)) return {*key, i + 1};
  return {lettered_key(final).value_or(unknown()), i + 1};
}

Key no_character(char32_t code) { return Key::other(static_cast<int>(code)); }

DecodedKey utf8_key(std::string_view input, bool complete) {
  const auto lead = static_cast<unsigned char>(input[0]);
  const size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (n == 1 || lead > 0xF4) return {no_character(lead), 1};
  if (input.size() < n) {
    for (size_t i = 1; i < input.size(); ++i) {
      if ((static_cast<unsigned char>(input[i]) & 0xC0) != 0x80) return {no_character(lead), 1};
    }
    if (!complete) return more();
    return {no_character(lead), input.size()};
  }
  char32_t code = 0;
  if (utf8::decode(input, 0, code) != n) return {no_character(lead), 1};
  if (code < 0xA0) return {no_character(code), n};  // C1 control characters
  return {Key::character(std::string(input.substr(0, n))), n};
}

DecodedKey locale_key(std::string_view input, bool complete) {
  const auto lead = static_cast<unsigned char>(input[0]);
  std::mbstate_t state{};
  wchar_t wide = 0;
  const size_t n = std::mbrtowc(&wide, input.data(), input.size(), &state);
  if (n == static_cast<size_t>(-2)) {
    if (!complete) return more();
    return {no_character(lead), input.size()};
  }
  if (n == static_cast<size_t>(-1) || n == 0) {
    if (lead < 0x80) return {no_character(lead), 1};
    // Kept, so that a name typed with it is the name on the disk.
    std::string text;
    utf8::append(text, kRawByteBase + lead);
    return {Key::character(std::move(text)), 1};
  }
  // glibc's wide characters are Unicode code points.
  const auto code = static_cast<char32_t>(wide);
  if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code > 0x10FFFF) {
    return {no_character(code), n};
  }
  std::string text;
  utf8::append(text, code);
  return {Key::character(std::move(text)), n};
}

}  // namespace

DecodedKey decode_key(std::string_view input, bool complete, TextEncoding encoding) {
  const auto byte = static_cast<unsigned char>(input[0]);
  if (byte == 0x1B) {
    if (input.size() == 1) return complete ? DecodedKey{Key::other(key_code::kEsc), 1} : more();
    const char next = input[1];
    if (next == '[') return csi(input, complete);
    if (next == 'O') return ss3(input, complete);
    if (next >= '0' && next <= '9') return {function_key(next == '0' ? 10 : next - '0'), 2};
    return {Key::other(key_code::kEsc), 1};
  }
  if (byte < 0x20 || byte == 0x7F) return {control_key(byte), 1};
  if (byte < 0x80) return {Key::character(std::string(1, input[0])), 1};
  return encoding == TextEncoding::Utf8 ? utf8_key(input, complete) : locale_key(input, complete);
}

}  // namespace korvanel
