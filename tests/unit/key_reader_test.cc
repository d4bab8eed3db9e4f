#include "key_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "key_text.h"

namespace korvanel {
namespace {

using namespace std::chrono_literals;
using testing::describe;
using testing::printable;

constexpr const char* kEsc = "\x1b";

struct Arrival {
  int at_ms;
  std::string bytes;
};

struct Timing {
  const char* what;
  std::vector<Arrival> arrivals;
  int asked_at_ms;
  std::vector<std::string> keys;  // taken when asked, one after the other
  std::optional<int> then_wait_ms = std::nullopt;
};

std::string text(const char* t) { return describe(Key::character(t)); }
std::string other(int code) { return describe(Key::other(code)); }
std::string of(Key::Kind kind) { return describe(Key::of(kind)); }

TEST(KeyReader, WhatAPauseMeansDependsOnWhenEachByteCame) {
  using Kind = Key::Kind;
  const std::string esc = other(key_code::kEsc);
  const std::string unknown = other(key_code::kUnknownSequence);
  const std::vector<Timing> table = {
      {"a key on its own", {{0, "a"}}, 0, {text("a")}},
      {"nothing held", {}, 0, {}},
      // A lone Esc waits a second for a digit.
      {"Esc, at once", {{0, kEsc}}, 0, {}, 1000},
      {"Esc, 49 ms on", {{0, kEsc}}, 49, {}, 951},
      {"Esc, 999 ms on", {{0, kEsc}}, 999, {}, 1},
      {"Esc, a second on", {{0, kEsc}}, 1000, {esc}},
      {"Esc then 0 after 999 ms", {{0, kEsc}, {999, "0"}}, 999, {of(Kind::F10)}},
      {"Esc then 0 after 1000 ms", {{0, kEsc}, {1000, "0"}}, 1000, {esc, text("0")}},
      {"Esc then 0 after 1001 ms", {{0, kEsc}, {1001, "0"}}, 1001, {esc, text("0")}},
      {"Esc then 0 after 999 ms, asked later", {{0, kEsc}, {999, "0"}}, 5000, {of(Kind::F10)}},
      {"Esc and 0 sent together",
       {{0,
         "\x1b"
         "0"}},
       0,
       {of(Kind::F10)}},
      {"Esc then 5 after 500 ms", {{0, kEsc}, {500, "5"}}, 500, {other(key_code::function(5))}},
      {"Esc then x after 500 ms", {{0, kEsc}, {500, "x"}}, 500, {esc, text("x")}},
      {"Esc, Esc", {{0, "\x1b\x1b"}}, 0, {esc}, 1000},
      // The rest of a sequence comes with its Esc.
      {"[A 25 ms after its Esc", {{0, kEsc}, {25, "[A"}}, 25, {other(key_code::kUp)}},
      {"[A 26 ms after its Esc", {{0, kEsc}, {26, "[A"}}, 26, {esc, text("["), text("A")}},
      {"an Esc after a key",
       {{0, "x\x1b"}, {100, "[A"}},
       100,
       {text("x"), esc, text("["), text("A")}},
      // A sequence begun waits for its end, from its last byte on.
      {"ESC [ 2, 249 ms on", {{0, "\x1b[2"}}, 249, {}, 1},
      {"ESC [ 2, ~ 249 ms later", {{0, "\x1b[2"}, {249, "~"}}, 249, {of(Kind::Ins)}},
      {"ESC [ 2, 250 ms on", {{0, "\x1b[2"}}, 250, {unknown}},
      {"ESC [ 2, ~ 251 ms later", {{0, "\x1b[2"}, {251, "~"}}, 251, {unknown, text("~")}},
      {"ESC [, 2 200 ms later, 400 ms on", {{0, "\x1b["}, {200, "2"}}, 400, {}, 50},
      {"ESC [, 2 and ~ 200 ms apart", {{0, "\x1b["}, {200, "2"}, {400, "~"}}, 400, {of(Kind::Ins)}},
      // So does a character cut short.
      {"half an é, 100 ms on", {{0, "\xc3"}}, 100, {}, 150},
      {"an é in two pieces", {{0, "\xc3"}, {100, "\xa9"}}, 100, {text("é")}},
      {"an é's end too late", {{0, "\xc3"}, {300, "\xa9"}}, 300, {other(0xC3), other(0xA9)}},
      // Keys that came together are taken one by one, however many.
      {"a paste",
       {{0, "ab\x1b[4~"}, {10, "c"}},
       10,
       {text("a"), text("b"), of(Kind::End), text("c")}},
  };
  const KeyReader::Time start{};
  for (const Timing& t : table) {
    SCOPED_TRACE(t.what);
    KeyReader reader;
    for (const Arrival& a : t.arrivals)
      reader.add(a.bytes, start + std::chrono::milliseconds(a.at_ms));
    std::vector<std::string> keys;
    KeyReader::Answer answer;
    for (;;) {
      answer = reader.next(start + std::chrono::milliseconds(t.asked_at_ms));
      if (!answer.key) break;
      keys.push_back(describe(*answer.key));
    }
    EXPECT_EQ(keys, t.keys);
    EXPECT_EQ(answer.wait.has_value(), t.then_wait_ms.has_value());
    if (answer.wait && t.then_wait_ms) {
      EXPECT_EQ(answer.wait->count(), *t.then_wait_ms);
    }
  }
}

// A wait that is not a whole number of milliseconds is rounded up, so that waiting that
// long and asking again never finds the moment not yet reached.
TEST(KeyReader, AWaitReachesTheMomentItWaitsFor) {
  const KeyReader::Time start{};
  KeyReader reader;
  reader.add(kEsc, start);
  const auto answer = reader.next(start + 999'999us);
  ASSERT_TRUE(answer.wait.has_value());
  EXPECT_EQ(answer.wait->count(), 1);
  EXPECT_TRUE(reader.next(start + 999'999us + *answer.wait).key.has_value());
}

// What a program has read and not used, for the program it hands the terminal to.
TEST(KeyReader, TheBytesNotTakenAreThereToHandOn) {
  const KeyReader::Time start{};
  KeyReader reader;
  reader.add("m\rc\rC:\\DATA\x1b[", start);
  ASSERT_TRUE(reader.next(start).key.has_value());
  ASSERT_TRUE(reader.next(start).key.has_value());
  EXPECT_EQ(printable(reader.unread()), printable("c\rC:\\DATA\x1b["));
  // Taken keys are gone from it, also past the point where the held bytes are compacted.
  std::string paste;
  for (int i = 0; i < 5000; ++i) paste += static_cast<char>('a' + i % 26);
  KeyReader long_paste;
  long_paste.add(paste, start);
  for (int i = 0; i < 4999; ++i) ASSERT_TRUE(long_paste.next(start).key.has_value());
  EXPECT_EQ(long_paste.unread(), paste.substr(4999));
  EXPECT_EQ(describe(*long_paste.next(start).key), text(paste.substr(4999).c_str()));
  EXPECT_EQ(long_paste.unread(), "");
}

}  // namespace
}  // namespace korvanel
