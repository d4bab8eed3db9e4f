// Arbitrary key sequences through the screens of every program of the suite, on the
// in-memory console, over a small data directory made afresh for each input. A run ends
// when the keys run out, at Ctrl+C, at Exit, or when a program is started by name
// (recorded, never executed). Whatever the keys, no crash or sanitizer report, no
// exception other than those, no file lost and no temporary file left, an unreadable file
// never changed, every file what one of them held, numbers only or a listing, and only
// programs of the suite started.
//
// Input: one byte choosing the program and whether a started program is there, then
// one key per byte (see key_of), so a seed can be written as text: "A\rC:\\DATA\r...".
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "safe_replacement.h"
#include "suite_program_infos.h"
#include "suite_programs.h"
#include "test_app.h"
#include "test_files.h"

namespace {

using namespace korvanel;
using korvanel::testing::ProgramStarted;
using korvanel::testing::RecordingLauncher;
using korvanel::testing::TempDir;
using korvanel::testing::write_file;

// Every program of the suite, by its first screen. A utility adds its line here.
// What the menus may start by name: the suite's programs, upper case.
const std::set<std::string> kSuite = [] {
  std::set<std::string> names;
  for (const auto& program : kSuitePrograms) {
    names.emplace(program.bare_name);
  }
  return names;
}();

// Keys the screens give no meaning of their own.
constexpr int kF1 = key_code::function(1), kUp = key_code::kUp, kDown = key_code::kDown,
              kLeft = key_code::kLeft, kRight = key_code::kRight, kEsc = key_code::kEsc, kTab = 9;

const char* const kBeyondAscii[] = {"é", "ß", "Ω", "日", "€", "\u200B", "\u202E", "ｱ"};

// Control bytes are the keys, with mnemonics where they fit (0x03 Ctrl+C, "\r" Enter,
// 0x1B Esc). Printable ASCII stands for itself, but "/" is typed as "\": a leading "/"
// names any file of the machine, and a fuzzer must never write outside its directory.
// Bytes from 0x80 are characters beyond ASCII, then keys without a character.
Key key_of(std::uint8_t byte) {
  static const std::map<std::uint8_t, Key> kKeys = {
      {0x00, Key::other(kF1)},
      {0x01, Key::of(Key::Kind::F10)},
      {0x02, Key::of(Key::Kind::End)},
      {0x03, Key::of(Key::Kind::CtrlC)},
      {0x04, Key::of(Key::Kind::PgDn)},
      {0x05, Key::of(Key::Kind::PgUp)},
      {0x06, Key::of(Key::Kind::Home)},
      {0x07, Key::of(Key::Kind::Ins)},
      {0x08, Key::of(Key::Kind::Backspace)},
      {0x09, Key::other(kTab)},
      {0x0A, Key::of(Key::Kind::Enter)},
      {0x0B, Key::of(Key::Kind::Del)},
      {0x0C, Key::other(kUp)},
      {0x0D, Key::of(Key::Kind::Enter)},
      {0x0E, Key::other(kDown)},
      {0x0F, Key::other(kLeft)},
      {0x10, Key::other(kRight)},
      {0x1B, Key::other(kEsc)},
      {'/', Key::character("\\")},
      {0x7F, Key::of(Key::Kind::Backspace)},
  };
  if (const auto key = kKeys.find(byte); key != kKeys.end()) return key->second;
  if (byte < 0x20) return Key::other(byte);
  if (byte < 0x7F) return Key::character(std::string(1, static_cast<char>(byte)));
  if (byte < 0xC0) return Key::character(kBeyondAscii[byte % std::size(kBeyondAscii)]);
  return Key::other(key_code::function(byte - 0xC0 + 2));
}

// Every entry under `root`, directories marked with a trailing "/".
std::set<std::string> tree(const std::filesystem::path& root) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    names.insert(entry.is_directory() ? name + "/" : name);
  }
  return names;
}

bool holds_numbers_only(const std::filesystem::path& path) {
  try {
    korvanel::testing::file_values(path);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // No print spooler is ever found, let alone started.
  static const bool no_spooler = ::setenv("PATH", "/nonexistent", 1) == 0;
  FUZZ_CHECK(no_spooler);
  const ProgramInfo& program = *kSuiteProgramInfos[data[0] % std::size(kSuiteProgramInfos)];

  TempDir sandbox;
  const auto c = sandbox.path() / "C";
  // Readable files (one written by another program, ending in a Ctrl+Z), an empty one,
  // an unreadable one and a sub-directory.
  const std::pair<std::string, std::string> kFiles[] = {
      {"ONE.DAT", " 1\r\n 2\r\n 3\r\n"},
      {"DATA/SALES.DAT",
       " 1\r\n-2.5\r\n 3\r\n 4.125\r\n 5\r\n 6\r\n 7\r\n 8\r\n 9\r\n 10\r\n 11\r\n 12\r\n"},
      {"DATA/BAD.DAT", " 1\r\n 2\r\nTWO\r\n 4\r\n"},
      {"DATA/EMPTY.DAT", ""},
      {"DATA/ZED", "1.50\n-2E3\r\n\r\n  7\t8\r\n\x1A\r\n"},
      {"DATA/SUB/LEFT.DAT", " 5\r\n"},
  };
  for (const auto& [name, text] : kFiles) write_file(c / name, text);
  const auto before = tree(sandbox.path());

  MemoryConsole console;
  for (size_t i = 1; i < size; ++i) console.press(key_of(data[i]));
  auto files = make_posix_file_system();
  const PathMap paths(c, c.string(), {});
  RecordingLauncher launcher;
  launcher.available = (data[0] & 0x80) != 0;
  App app(console, *files, paths, launcher);
  try {
    run_program(app, program);
  } catch (const MemoryConsole::ScriptEnded&) {
  } catch (const CtrlCPressed&) {
  } catch (const ProgramStarted&) {
  }

  // Nothing lost: the utilities may add files (a merge, a back-up, a listing, a new
  // file) or rename one, never take one away, and no temporary file is left.
  const auto after = tree(sandbox.path());
  FUZZ_CHECK(after.size() >= before.size());
  std::set<std::string> contents;
  for (const auto& [name, text] : kFiles) contents.insert(text);
  for (const auto& name : after) {
    const auto path = sandbox.path() / name;
    struct stat st {};
    FUZZ_CHECK(::lstat(path.c_str(), &st) == 0);
    FileStatus status;
    status.identity = {st.st_dev, st.st_ino};
    status.mode = st.st_mode;
    status.owner = st.st_uid;
    status.links = st.st_nlink;
    FUZZ_CHECK(!is_leftover(path.filename().string(), status, ::geteuid()));
    if (name.ends_with("/")) continue;
    // Every file holds what one of the files held, or numbers only, or is a listing.
    const bool listing = name.ends_with(".LST") || name.ends_with(".lst");
    FUZZ_CHECK(contents.contains(korvanel::testing::file_text(path)) || listing ||
               holds_numbers_only(path));
  }
  for (const auto& [name, text] : kFiles) {
    // A file still under its name is as it was or was rewritten in the number format;
    // one that cannot be read can never have been rewritten.
    const auto path = c / name;
    if (!std::filesystem::exists(path)) continue;
    const bool unchanged = korvanel::testing::file_text(path) == text;
    FUZZ_CHECK(unchanged || (name != "DATA/BAD.DAT" && holds_numbers_only(path)));
  }
  for (const auto& name : launcher.started) FUZZ_CHECK(kSuite.contains(name));
  return 0;
}
