// The key decoder and the key reader over arbitrary bytes arriving at arbitrary times:
// - decode_key takes at least one byte and no more than it has, once no more is coming;
//   a key it has decided from the first bytes does not change when more follow, or when
//   none are coming (so the keys do not depend on how reads split the bytes);
// - the reader takes every byte in the end, each key taking at least one, and asks to
//   wait only for as long as its longest delay; bytes that come together give the keys
//   the decoder gives, and the same bytes split into more reads at the same moments
//   give the same keys.
//
// Input: the first byte chooses the encoding; then chunks, each a byte of delay since
// the chunk before (in 8 ms steps), a byte of length (1 to 16) and that many bytes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "key_decoder.h"
#include "key_reader.h"
#include "utf8.h"

namespace {

using korvanel::DecodedKey;
using korvanel::Key;
using korvanel::KeyReader;
using korvanel::TextEncoding;
using namespace std::chrono_literals;

struct Chunk {
  KeyReader::Duration after;  // since the chunk before
  std::string bytes;
};

std::string describe(const Key& key) {
  return std::to_string(static_cast<int>(key.kind)) + ":" + key.text + ":" +
         std::to_string(key.code);
}

void check_key(const Key& key) {
  if (key.is(Key::Kind::Text)) {
    FUZZ_CHECK(!key.text.empty());
    char32_t code = 0;
    FUZZ_CHECK(korvanel::utf8::decode(key.text, 0, code) == key.text.size());
  }
}

void check_decoder(std::string_view input, TextEncoding encoding) {
  const DecodedKey open = korvanel::decode_key(input, false, encoding);
  const DecodedKey complete = korvanel::decode_key(input, true, encoding);
  FUZZ_CHECK(open.length <= input.size());
  FUZZ_CHECK(complete.length >= 1 && complete.length <= input.size());
  check_key(complete.key);
  if (open.length > 0) {
    check_key(open.key);
    FUZZ_CHECK(complete.length == open.length);
    FUZZ_CHECK(describe(complete.key) == describe(open.key));
  }
  // A key decided from the first bytes stays that key, whatever follows them.
  for (size_t read = 1; read < input.size() && read <= 40; ++read) {
    const DecodedKey first = korvanel::decode_key(input.substr(0, read), false, encoding);
    if (first.length == 0) continue;
    FUZZ_CHECK(first.length == open.length);
    FUZZ_CHECK(describe(first.key) == describe(open.key));
    break;
  }
}

// Every key the reader gives, each chunk added at its moment (split into reads of
// `read_size` bytes), the keys taken then, and at the end those taken once every delay
// has passed.
std::vector<std::string> read_keys(const std::vector<Chunk>& chunks, TextEncoding encoding,
                                   size_t read_size) {
  KeyReader reader(encoding);
  std::vector<std::string> keys;
  KeyReader::Time now{};
  const auto take_keys = [&] {
    for (;;) {
      const size_t held = reader.unread().size();
      const KeyReader::Answer answer = reader.next(now);
      if (!answer.key) {
        FUZZ_CHECK(answer.wait.has_value() == (held > 0));
        if (answer.wait) FUZZ_CHECK(*answer.wait > 0ms && *answer.wait <= KeyReader::kEscapeDigit);
        return;
      }
      FUZZ_CHECK(reader.unread().size() < held);
      check_key(*answer.key);
      keys.push_back(describe(*answer.key));
    }
  };
  for (const Chunk& chunk : chunks) {
    now += chunk.after;
    for (size_t i = 0; i < chunk.bytes.size(); i += read_size) {
      reader.add(std::string_view(chunk.bytes).substr(i, read_size), now);
    }
    take_keys();
  }
  now += KeyReader::kEscapeDigit + KeyReader::kRest;
  take_keys();
  FUZZ_CHECK(reader.unread().empty());
  return keys;
}

// The keys of bytes that all came at once, by the decoder alone.
std::vector<std::string> decoded_keys(std::string_view bytes, TextEncoding encoding) {
  std::vector<std::string> keys;
  while (!bytes.empty()) {
    DecodedKey decoded = korvanel::decode_key(bytes, false, encoding);
    if (decoded.length == 0) decoded = korvanel::decode_key(bytes, true, encoding);
    keys.push_back(describe(decoded.key));
    bytes.remove_prefix(decoded.length);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const TextEncoding encoding = data[0] & 1 ? TextEncoding::Locale : TextEncoding::Utf8;
  std::vector<Chunk> chunks;
  std::string all;
  for (size_t i = 1; i + 2 <= size;) {
    Chunk chunk{KeyReader::Duration(data[i] * 8), {}};
    const size_t length = data[i + 1] % 16 + 1;
    i += 2;
    for (; chunk.bytes.size() < length && i < size; ++i) {
      chunk.bytes += static_cast<char>(data[i]);
    }
    if (chunk.bytes.empty()) break;
    all += chunk.bytes;
    chunks.push_back(std::move(chunk));
  }

  for (size_t i = 0; i < all.size(); ++i) {
    check_decoder(std::string_view(all).substr(i), encoding);
  }
  const std::vector<std::string> keys = read_keys(chunks, encoding, 16);
  FUZZ_CHECK(read_keys(chunks, encoding, 1) == keys);
  FUZZ_CHECK(read_keys({{KeyReader::Duration(0), all}}, encoding, all.size() + 1) ==
             decoded_keys(all, encoding));
  return 0;
}
