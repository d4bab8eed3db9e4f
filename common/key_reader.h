#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key.h"
#include "key_decoder.h"

namespace korvanel {

// Turns the bytes a terminal sends into keys, deciding by their arrival times what a
// pause means. The clock is an input, so every timing can be shown without waiting.
// - Bytes that come together are decoded as they stand (decode_key).
// - A lone Esc is the Esc key once kEscapeDigit has passed with nothing after it. A digit
//   typed within that time makes the pair that function key (Esc 0 = F10), for terminals
//   without function keys. The rest of an escape sequence comes with its Esc, within
//   kSequenceStart; anything later is a key of its own.
// - A sequence begun (Esc and "[" or "O") or a character cut short waits kRest after its
//   last byte for the rest, and is then decided as it stands (one key, never characters).
//   Bytes that come after a longer pause belong to no key begun before it.
class KeyReader {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;
  using Duration = std::chrono::milliseconds;

  static constexpr Duration kSequenceStart{25};
  static constexpr Duration kEscapeDigit{1000};
  static constexpr Duration kRest{250};

  explicit KeyReader(TextEncoding encoding = TextEncoding::Utf8) : encoding_(encoding) {}

  // Bytes from the terminal, come at `at` (taken as no earlier than the bytes before).
  void add(std::string_view bytes, Time at);

  struct Answer {
    std::optional<Key> key;  // the next key, taken from the bytes held
    // Without a key: how long from now more bytes may still change what the bytes held
    // are (ask again then, or when bytes come); none when no byte is held.
    std::optional<Duration> wait;
  };
  // The next key as things stand at `now`, or how long to wait before asking again.
  Answer next(Time now);

  // The bytes not taken as keys yet.
  std::string_view unread() const { return std::string_view(bytes_).substr(first_); }

 private:
  Answer take(const DecodedKey& decoded);
  char byte(size_t i) const { return bytes_[first_ + i]; }
  Time arrival(size_t i) const { return arrived_[first_ + i]; }

  TextEncoding encoding_;
  std::string bytes_;
  std::vector<Time> arrived_;  // when each byte of bytes_ came
  size_t first_ = 0;           // bytes_ and arrived_ before it are taken
};

}  // namespace korvanel
