#include "key_reader.h"

#include <algorithm>

namespace korvanel {
namespace {

constexpr char kEsc = '\x1b';
// More than any one key takes (an escape sequence is decided by its 32nd byte): bytes
// beyond cannot change the next key.
constexpr size_t kLongestKey = 64;

// Rounded up, so that a wait of that long always reaches the moment waited for.
KeyReader::Duration left_until(KeyReader::Clock::duration waited, KeyReader::Duration limit) {
  return std::chrono::ceil<KeyReader::Duration>(limit - waited);
}

}  // namespace

void KeyReader::add(std::string_view bytes, Time at) {
  if (bytes.empty()) return;
  if (!arrived_.empty()) at = std::max(at, arrived_.back());
  bytes_.append(bytes);
  arrived_.insert(arrived_.end(), bytes.size(), at);
}

KeyReader::Answer KeyReader::take(const DecodedKey& decoded) {
  first_ += decoded.length;
  // What has been taken is dropped now and then, not at every key of a long paste.
  if (first_ == bytes_.size() || first_ >= 4096) {
    bytes_.erase(0, first_);
    arrived_.erase(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(first_));
    first_ = 0;
  }
  return {decoded.key, std::nullopt};
}

KeyReader::Answer KeyReader::next(Time now) {
  const size_t held = bytes_.size() - first_;
  if (held == 0) return {};
  const bool escape = byte(0) == kEsc;
  // The bytes that came close enough together to be one key: the rest of a sequence
  // with its Esc, and each byte within kRest of the one before it.
  size_t together = 1;
  while (together < std::min(held, kLongestKey)) {
    const auto limit = escape && together == 1 ? kSequenceStart : kRest;
    if (arrival(together) - arrival(together - 1) > limit) break;
    ++together;
  }
  const bool pause_after = together < held && together < kLongestKey;
  if (escape && together == 1) {
    if (pause_after) {
      // Typed after the Esc rather than sent with it: a digit within kEscapeDigit makes
      // the pair a function key; anything else is a key of its own.
      const bool digit = byte(1) >= '0' && byte(1) <= '9';
      const bool in_time = arrival(1) - arrival(0) < kEscapeDigit;
      return take(decode_key(unread().substr(0, digit && in_time ? 2 : 1), true, encoding_));
    }
    const auto waited = now - arrival(0);
    if (waited >= kEscapeDigit) return take(decode_key(unread().substr(0, 1), true, encoding_));
    return {std::nullopt, left_until(waited, kEscapeDigit)};
  }
  const std::string_view run = unread().substr(0, together);
  // Bytes after a pause belong to no key begun before it: the run is all there is.
  const DecodedKey decoded = decode_key(run, pause_after, encoding_);
  if (decoded.length > 0) return take(decoded);
  const auto waited = now - arrival(together - 1);
  if (waited >= kRest) return take(decode_key(run, true, encoding_));
  return {std::nullopt, left_until(waited, kRest)};
}

}  // namespace korvanel
