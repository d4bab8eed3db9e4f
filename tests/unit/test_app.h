#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "memory_console.h"
#include "program.h"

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

// A temporary directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvanel-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An App over the in-memory console; drive C: is a fresh temporary directory.
struct TestApp {
  explicit TestApp(std::unique_ptr<FileSystem> fs = make_posix_file_system())
      : files(std::move(fs)), paths(dir.path(), dir.path().string(), {}) {}

  TempDir dir;
  MemoryConsole console;
  std::unique_ptr<FileSystem> files;
  PathMap paths;
  RecordingLauncher launcher;
  App app{console, *files, paths, launcher, {}};
};

}  // namespace korvanel::testing
