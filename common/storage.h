#pragma once

#include <chrono>

#include "control_flow.h"
#include "file_system.h"
#include "paths.h"

namespace korvanel {

// The disk error handling: off at start and after each restart, armed by file work.
class DiskErrorHandling {
 public:
  void arm() { armed_ = true; }
  void disarm() { armed_ = false; }
  bool armed() const { return armed_; }
  // A file operation failed: abandon the work under way.
  [[noreturn]] void fail() const { throw DiskError{}; }

 private:
  bool armed_ = false;
};

// What the file layer works with: the file system, the mapping of typed paths onto it,
// and the disk error handling. No console: a benchmark or a test reads and writes data
// files with this alone.
struct Storage {
  FileSystem& files;
  const PathMap& paths;
  DiskErrorHandling disk_errors{};
  // How long a program waits for another that is replacing a file in the same directory.
  std::chrono::milliseconds hold_timeout{5000};
};

}  // namespace korvanel
