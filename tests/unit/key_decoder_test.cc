/*
 * Tests of decode_key, which takes the bytes read so far, a flag saying no more bytes are coming,
 * and the text encoding. It returns the key at the front of those bytes and how many bytes that
 * key used, or a length of 0 when it must wait for more. Each table pairs input bytes with the
 * expected key and length. expect_table compares keys through describe, so a mismatch prints as
 * readable text. The cases cover escape sequences from several terminal styles, Esc followed by a
 * digit, control bytes, UTF-8 and locale text, and a mixed stream cut into keys one call at a
 * time.
 */
#include "key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character_type.h"
#include "key_text.h"
#include "utf8.h"

namespace korvanel {
namespace {

using Kind = Key::Kind;
namespace code = key_code;
using testing::describe;
using testing::printable;

// One expected decoding; key is ignored when length is 0.
struct Case {
  std::string bytes;
  Key key;
  size_t length;  // 0: more bytes needed
};

// Expects the whole input to be one key. The size is read before bytes is moved into the result,
// since the moved-from string could no longer give it.
Case key(std::string bytes, Key key) {
  const size_t n = bytes.size();
  return {std::move(bytes), std::move(key), n};
}
Case key(std::string bytes, Kind kind) { return key(std::move(bytes), Key::of(kind)); }
Case other(std::string bytes, int code) { return key(std::move(bytes), Key::other(code)); }
// Expects only the first length bytes to form the key, leaving the rest for the next call.
Case first(std::string bytes, Key key, size_t length) { return {std::move(bytes), key, length}; }
// Key{} is a placeholder and is never compared, because expect_table skips the key when length is
// 0.
Case more(std::string bytes) { return {std::move(bytes), Key{}, 0}; }

// complete false means more bytes may still arrive; true means nothing more is coming, so partial
// input has to be decided now.
void expect_table(const std::vector<Case>& table, bool complete, TextEncoding encoding) {
  for (const Case& c : table) {
    SCOPED_TRACE(printable(c.bytes));
    const DecodedKey decoded = decode_key(c.bytes, complete, encoding);
    EXPECT_EQ(decoded.length, c.length);
    if (c.length != 0) {
      EXPECT_EQ(describe(decoded.key), describe(c.key));
    }
  }
}

// Modifier parameters such as ";5" and the rxvt suffixes $, ^ and @ all decode to the plain key,
// so Ctrl-Home is Home; ESC O M is keypad Enter.
TEST(KeyDecoder, EveryCommonFormOfTheEditingKeysIsThatKey) {
  expect_table(
      {
          // Home: VT220, rxvt, xterm's normal and application modes, with modifiers.
          key("\x1b[1~", Kind::Home),
          key("\x1b[7~", Kind::Home),
          key("\x1b[H", Kind::Home),
          key("\x1bOH", Kind::Home),
          key("\x1b[1;5H", Kind::Home),
          key("\x1b[1;2H", Kind::Home),
          key("\x1b[7$", Kind::Home),
          key("\x1b[7^", Kind::Home),
          key("\x1b[7@", Kind::Home),
          key("\x1b[1;3~", Kind::Home),
          // End
          key("\x1b[4~", Kind::End),
          key("\x1b[8~", Kind::End),
          key("\x1b[F", Kind::End),
          key("\x1bOF", Kind::End),
          key("\x1b[1;5F", Kind::End),
          key("\x1b[8^", Kind::End),
          key("\x1b[4;2~", Kind::End),
          // Ins, Del, PgUp, PgDn
          key("\x1b[2~", Kind::Ins),
          key("\x1b[2$", Kind::Ins),
          key("\x1b[2;5~", Kind::Ins),
          key("\x1b[3~", Kind::Del),
          key("\x1b[3^", Kind::Del),
          key("\x1b[3;2~", Kind::Del),
          key("\x1b[5~", Kind::PgUp),
          key("\x1b[5;5~", Kind::PgUp),
          key("\x1b[5@", Kind::PgUp),
          key("\x1b[6~", Kind::PgDn),
          key("\x1b[6$", Kind::PgDn),
          key("\x1b[6;3~", Kind::PgDn),
          // Keypad Enter in application mode.
          key("\x1bOM", Kind::Enter),
      },
      false, TextEncoding::Utf8);
}

// The tilde numbers skip 16 and 22, so 15 is F5, 17 is F6, 21 is F10, 23 is F11 and 34 is F20;
// only F10 has its own Kind, and the others are Key::other with code::function(n).
TEST(KeyDecoder, FunctionKeysInEveryCommonForm) {
  expect_table(
      {
          other("\x1bOP", code::function(1)),    other("\x1b[11~", code::function(1)),
          other("\x1b[[A", code::function(1)),   other("\x1b[1;2P", code::function(1)),
          other("\x1bO2P", code::function(1)),   other("\x1bOQ", code::function(2)),
          other("\x1b[12~", code::function(2)),  other("\x1b[[B", code::function(2)),
          other("\x1bOR", code::function(3)),    other("\x1b[13~", code::function(3)),
          other("\x1b[[C", code::function(3)),   other("\x1bOS", code::function(4)),
          other("\x1b[14~", code::function(4)),  other("\x1b[[D", code::function(4)),
          other("\x1b[1;5S", code::function(4)), other("\x1b[15~", code::function(5)),
          other("\x1b[[E", code::function(5)),   other("\x1b[17~", code::function(6)),
          other("\x1b[18~", code::function(7)),  other("\x1b[19~", code::function(8)),
          other("\x1b[20~", code::function(9)),  key("\x1b[21~", Kind::F10),
          key("\x1b[21;2~", Kind::F10),          key("\x1b[21^", Kind::F10),
          other("\x1b[23~", code::function(11)), other("\x1b[24~", code::function(12)),
          other("\x1b[25~", code::function(13)), other("\x1b[34~", code::function(20)),
      },
      false, TextEncoding::Utf8);
}

// Arrows have no Kind and come back as other codes, and the lower-case finals a and O a map to the
// same code as upper-case A. A complete but unknown sequence becomes one kUnknownSequence key, so
// its bytes are never typed as text.
TEST(KeyDecoder, ArrowsAndOtherSequencesAreOneKeyWithoutACharacter) {
  expect_table(
      {
          other("\x1b[A", code::kUp),
          other("\x1bOA", code::kUp),
          other("\x1b[1;5A", code::kUp),
          other("\x1b[a", code::kUp),
          other("\x1bOa", code::kUp),
          other("\x1b[B", code::kDown),
          other("\x1bOB", code::kDown),
          other("\x1b[C", code::kRight),
          other("\x1bOC", code::kRight),
          other("\x1b[D", code::kLeft),
          other("\x1bOD", code::kLeft),
          other("\x1b[1;3D", code::kLeft),
          other("\x1b[E", code::kKeypadCentre),
          other("\x1b[G", code::kKeypadCentre),
          other("\x1b[Z", code::kBackTab),
          // Complete sequences of no known key.
          other("\x1b[200~", code::kUnknownSequence),
          other("\x1b[9~", code::kUnknownSequence),
          other("\x1b[<0;3;4M", code::kUnknownSequence),
          other("\x1b[?1;2c", code::kUnknownSequence),
          other("\x1b[[Z", code::kUnknownSequence),
          other("\x1b[27;5;13~", code::kUnknownSequence),
          other("\x1b[2 q", code::kUnknownSequence),
          other("\x1bOz", code::kUnknownSequence),
          other("\x1b[u", code::kUnknownSequence),
          other("\x1b[~", code::kUnknownSequence),
          // A byte that belongs to no sequence ends it and stays for the next key.
          first("\x1b[1\r", Key::other(code::kUnknownSequence), 3),
          first("\x1b[\x1b[A", Key::other(code::kUnknownSequence), 2),
          first("\x1bO\x1b", Key::other(code::kUnknownSequence), 2),
          // A key followed by more keys takes only its own bytes.
          first("\x1b[4~1", Key::of(Kind::End), 4),
          first("\x1bOFx", Key::of(Kind::End), 3),
          first("\x1b[[Ax", Key::other(code::function(1)), 4),
      },
      false, TextEncoding::Utf8);
}

// The keypad in application mode (as another program may have left it, and the suite
// leaves it): its keys type what they show.
TEST(KeyDecoder, TheKeypadInApplicationModeTypesWhatItsKeysShow) {
  std::vector<Case> table;
  for (char digit = '0'; digit <= '9'; ++digit) {
    // 'p' plus the digit gives the final byte, so for example ESC O u types "5".
    table.push_back(key(std::string("\x1bO") + static_cast<char>('p' + digit - '0'),
                        Key::character(std::string(1, digit))));
  }
  for (const auto& [final, shown] :
       {std::pair{'j', "*"}, std::pair{'k', "+"}, std::pair{'l', ","}, std::pair{'m', "-"},
        std::pair{'n', "."}, std::pair{'o', "/"}, std::pair{'X', "="}}) {
    table.push_back(key(std::string("\x1bO") + final, Key::character(shown)));
  }
  table.push_back(key("\x1bO2p", Key::character("0")));  // with Shift, from old xterms
  // Keypad Enter stays Enter rather than typing a character.
  table.push_back(key("\x1bOM", Kind::Enter));
  expect_table(table, false, TextEncoding::Utf8);
}

// Esc then 0 is F10 and Esc then 1 to 9 is F1 to F9, as one two-byte key. Before any other byte,
// Esc alone is key 27 using one byte, with the next byte left for the next key. The literals are
// split because a hex escape would swallow a following digit or a to f.
TEST(KeyDecoder, EscAndADigitIsThatFunctionKeyAndEscBeforeAnythingElseIsEsc) {
  expect_table(
      {
          key("\x1b"
              "0",
              Kind::F10),
          other("\x1b"
                "1",
                code::function(1)),
          other("\x1b"
                "9",
                code::function(9)),
          first("\x1b"
                "a",
                Key::other(27), 1),
          first("\x1b"
                "\x1b",
                Key::other(27), 1),
          first("\x1b"
                "\x1b[A",
                Key::other(27), 1),
          first("\x1b"
                "\r",
                Key::other(27), 1),
          more("\x1b"),
      },
      false, TextEncoding::Utf8);
  // With nothing more coming, a lone Esc is Esc instead of a wait.
  expect_table({key("\x1b", Key::other(27))}, true, TextEncoding::Utf8);
}

// Each prefix waits while more may come, and becomes one unknown key covering all its bytes once
// complete is true.
TEST(KeyDecoder, AnUnfinishedSequenceWaitsForMoreUntilNoMoreIsComing) {
  const std::vector<std::string> unfinished = {"\x1b[", "\x1b[1",  "\x1b[1;5", "\x1b[[",
                                               "\x1bO", "\x1b[21", "\x1bO5",   "\x1b[2 "};
  std::vector<Case> waiting;
  std::vector<Case> decided;
  for (const auto& bytes : unfinished) {
    waiting.push_back(more(bytes));
    // Once the Esc delay is over: one key, never characters.
    decided.push_back(other(bytes, code::kUnknownSequence));
  }
  expect_table(waiting, false, TextEncoding::Utf8);
  expect_table(decided, true, TextEncoding::Utf8);
  // A sequence that never ends is not waited on for ever: it is cut at its 32nd byte,
  // however the bytes were split when they came.
  for (bool complete : {false, true}) {
    // Each input is at least 42 bytes, and the first 32 form one unknown key in both modes,
    // whether or not a final byte follows.
    expect_table(
        {first("\x1b[" + std::string(40, '1'), Key::other(code::kUnknownSequence), 32),
         first("\x1b[" + std::string(40, '1') + "~", Key::other(code::kUnknownSequence), 32),
         first("\x1bO" + std::string(40, '1') + "P", Key::other(code::kUnknownSequence), 32)},
        complete, TextEncoding::Utf8);
  }
}

// Both 0x08 and 0x7F are Backspace, and both CR and LF are Enter, but CR LF is two keys because
// the first call takes only the CR; other control bytes come back as other with their byte value,
// including NUL.
TEST(KeyDecoder, ControlCharacters) {
  expect_table(
      {
          key("\x03", Kind::CtrlC),
          key("\x08", Kind::Backspace),
          key("\x7f", Kind::Backspace),
          key("\r", Kind::Enter),
          key("\n", Kind::Enter),
          other("\t", 9),
          other("\x0c", 12),
          other(std::string(1, '\0'), 0),
          other("\x1a", 26),
          first("\r\n", Key::of(Kind::Enter), 1),
      },
      false, TextEncoding::Utf8);
}

// A whole multibyte character is one key and a cut-short one waits. A byte that cannot start valid
// UTF-8 is its own one-byte key; this holds for overlong C0 AF, the surrogate ED A0 80 and the
// out-of-range F5. C2 85 decodes to U+0085, a C1 control, which is reported as other 0x85 rather
// than text.
TEST(KeyDecoder, Utf8Text) {
  expect_table(
      {
          key("a", Key::character("a")), key(" ", Key::character(" ")),
          key("~", Key::character("~")), key("é", Key::character("é")),
          key("€", Key::character("€")), key("😀", Key::character("😀")),
          first("é1", Key::character("é"), 2), more("\xc3"), more("\xe2\x82"), more("\xf0\x9f\x98"),
          // Bytes that are no UTF-8: a key with no character each.
          first("\xc3(", Key::other(0xC3), 1), other("\xff", 0xFF), other("\x80", 0x80),
          first("\xc0\xaf", Key::other(0xC0), 1), first("\xed\xa0\x80", Key::other(0xED), 1),
          first("\xf5\x80\x80\x80", Key::other(0xF5), 1),
          other("\xc2\x85", 0x85),  // a C1 control character
      },
      false, TextEncoding::Utf8);
  // A character cut short, with nothing more coming.
  expect_table({other("\xe2\x82", 0xE2)}, true, TextEncoding::Utf8);
}

// The key of a byte kept as the byte it is: a character of the private range for it.
Key raw(unsigned char byte) {
  // The byte's value is added to kRawByteBase and encoded as UTF-8, giving a one-character key.
  std::string text;
  utf8::append(text, kRawByteBase + byte);
  return Key::character(text);
}

// Kept as the byte it is (a character of the private range that stands for it), so that
// a name typed with it is the name on the disk.
TEST(KeyDecoder, InALocaleThatIsNotUtf8AByteItCannotReadIsKeptAsThatByte) {
  // In the "C" locale, 0xE9 is one raw key and C3 A9 decodes as two raw keys instead of é, while
  // escape sequences and control bytes decode as they do in UTF-8 mode.
  const testing::CharacterType ascii("C");
  ASSERT_TRUE(ascii.ok());
  expect_table(
      {
          key("a", Key::character("a")),
          key("\xe9", raw(0xE9)),
          first("\xc3\xa9", raw(0xC3), 1),
          key("\x1b[4~", Kind::End),
          key("\r", Kind::Enter),
          other("\x01", 1),
      },
      false, TextEncoding::Locale);
}

// A UTF-8 locale read through the locale decodes é and waits on a lone C3, but 0xFF becomes a raw
// byte where Utf8 mode gave other 0xFF.
TEST(KeyDecoder, TheLocalesCharacterSetIsReadThroughTheLocale) {
  const testing::CharacterType utf8("C.UTF-8");
  ASSERT_TRUE(utf8.ok());
  expect_table({key("é", Key::character("é")), more("\xc3"), key("\xff", raw(0xFF))}, false,
               TextEncoding::Locale);
}

TEST(KeyDecoder, AStreamOfKeysSplitsWhereEachKeyEnds) {
  // The literal is split after each \x1b so that the hex escape does not absorb the 0 that
  // follows.
  const std::string stream =
      "ab\x1b[4~\x1bOH\x1b[[E\x1b"
      "0é\r\x1b[1;5D\x1b"
      "x\x1b[200~\x7f";
  const std::vector<std::string> expected = {"text \"a\"",
                                             "text \"b\"",
                                             "End",
                                             "Home",
                                             "other " + std::to_string(code::function(5)),
                                             "F10",
                                             "text \"é\"",
                                             "Enter",
                                             "other " + std::to_string(code::kLeft),
                                             "other 27",
                                             "text \"x\"",
                                             "other " + std::to_string(code::kUnknownSequence),
                                             "Backspace"};
  std::vector<std::string> keys;
  std::string_view rest = stream;
  // Decoding with complete false, each call must use at least one byte or the loop would never
  // end. The stream ends in 0x7F, a one-byte key, so no trailing prefix is left waiting.
  while (!rest.empty()) {
    const DecodedKey decoded = decode_key(rest, false, TextEncoding::Utf8);
    ASSERT_GT(decoded.length, 0u) << printable(rest);
    keys.push_back(describe(decoded.key));
    rest.remove_prefix(decoded.length);
  }
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace korvanel
