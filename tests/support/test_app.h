#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app.h"
#include "memory_console.h"
#include "program.h"
#include "temp_dir.h"
#include "utf8.h"

namespace korvanel::testing {

// Stands for execv: a program that starts never comes back to the caller.
struct ProgramStarted {
  std::string name;
};

class RecordingLauncher : public ProgramLauncher {
 public:
  void start(std::string_view name) override {
    started.emplace_back(name);
    if (available) throw ProgramStarted{std::string(name)};
  }
  std::vector<std::string> started;
  bool available = true;
};

// Queues keys written as text: characters stand for themselves, and <Enter>, <F10>,
// <End>, <Home>, <PgUp>, <PgDn>, <Ins>, <Del>, <Bs>, <CtrlC>, <Esc>, <Tab>, <Left>, <F1>
// for the keys; <Wait> types the rest only once the program waits for a key.
inline void script(MemoryConsole& console, std::string_view keys) {
  static const std::pair<std::string_view, Key> kNamed[] = {
      {"<Enter>", Key::of(Key::Kind::Enter)},      {"<F10>", Key::of(Key::Kind::F10)},
      {"<End>", Key::of(Key::Kind::End)},          {"<Home>", Key::of(Key::Kind::Home)},
      {"<PgUp>", Key::of(Key::Kind::PgUp)},        {"<PgDn>", Key::of(Key::Kind::PgDn)},
      {"<Ins>", Key::of(Key::Kind::Ins)},          {"<Del>", Key::of(Key::Kind::Del)},
      {"<Bs>", Key::of(Key::Kind::Backspace)},     {"<CtrlC>", Key::of(Key::Kind::CtrlC)},
      {"<Esc>", Key::other(key_code::kEsc)},       {"<Tab>", Key::other(9)},
      {"<Left>", Key::other(key_code::kLeft)},     {"<F1>", Key::other(key_code::function(1))},
      {"<F2>", Key::other(key_code::function(2))}, {"<F3>", Key::other(key_code::function(3))},
      {"<F4>", Key::other(key_code::function(4))}, {"<F5>", Key::other(key_code::function(5))},
      {"<F9>", Key::other(key_code::function(9))}, {"<Wait>", Key::other(MemoryConsole::kHoldCode)},
  };
  size_t i = 0;
  while (i < keys.size()) {
    bool named = false;
    for (const auto& [text, key] : kNamed) {
      if (keys.substr(i).starts_with(text)) {
        console.press(key);
        i += text.size();
        named = true;
        break;
      }
    }
    if (named) continue;
    const size_t n = utf8::char_size(keys, i);
    console.type(keys.substr(i, n));
    i += n;
  }
}

// An App over the in-memory console; drive C: is a fresh temporary directory.
struct TestApp {
  explicit TestApp(std::unique_ptr<FileSystem> fs = make_posix_file_system())
      : files(std::move(fs)), paths(dir.path(), dir.path().string(), {}) {}

  // A new file in the test's directory, made through the file system under test.
  std::unique_ptr<OutputFile> new_file(std::string_view name) {
    auto directory = files->open_directory(dir.path(), Purpose::Write);
    return directory ? directory->create_new(name, 0644) : nullptr;
  }

  TempDir dir;
  MemoryConsole console;
  std::unique_ptr<FileSystem> files;
  PathMap paths;
  RecordingLauncher launcher;
  App app{console, *files, paths, launcher};
};

}  // namespace korvanel::testing
