#pragma once

#include <string_view>

#include "console.h"
#include "control_flow.h"
#include "file_system.h"
#include "paths.h"

namespace korvanel {

// Starts a program of the suite (or one the menu names) in place of this one.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // Does not come back when the program starts; comes back when it cannot be started.
  virtual void start(std::string_view name) = 0;
};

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

// What every screen works with: the outside world behind its seams.
struct App {
  Console& console;
  FileSystem& files;
  const PathMap& paths;
  ProgramLauncher& launcher;
  DiskErrorHandling disk_errors;
};

}  // namespace korvanel
