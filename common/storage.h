#pragma once

#include <chrono>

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
