#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "control_flow.h"
#include "file_system.h"
#include "paths.h"

namespace korvanel {

// The disk error handling: a failed file operation abandons the work under way, and the
// program's top-level loop shows the DISK ERROR box.
class DiskErrorHandling {
 public:
  [[noreturn]] void fail() const { throw DiskError{}; }
};

// A file's place: the directory it lies in, open, and its name there.
struct FilePlace {
  std::unique_ptr<Directory> directory;
  std::string name;
};

// What the file layer works with: the file system, the mapping of typed paths onto it,
// and the disk error handling. No console: a benchmark or a test reads and writes data
// files with this alone. Every file work starts here, from a path as the user typed it;
// whatever cannot be reached is the disk error.
struct Storage {
  FileSystem& files;
  const PathMap& paths;
  DiskErrorHandling disk_errors{};
  // How long a program waits for another that is replacing a file in the same directory.
  std::chrono::milliseconds hold_timeout{5000};
  // What ends such a wait at once (a termination signal, as the program sets it up).
  Interruption interruption{};

  // The Linux path of a typed path ("C:\DATA\SALES.DAT"); a drive that is not set is
  // not ready.
  std::filesystem::path mapped(std::string_view typed);
  // Where the file of a typed path lies and its name there, links followed as `purpose`
  // allows (FileSystem::locate).
  FilePlace locate(std::string_view typed, Purpose purpose);
  // The directory of a typed path, reached to write, and its last name as it stands
  // there, a link not followed: for making or renaming that entry itself.
  FilePlace entry(std::string_view typed);
  // The directory a typed path names.
  std::unique_ptr<Directory> open_directory(std::string_view typed, Purpose purpose);
  // Waits for the directory's hold, which programs changing files in it take in turn: a
  // termination signal ends the program, a hold not obtained in time is the disk error.
  void hold(Directory& directory);
};

}  // namespace korvanel
