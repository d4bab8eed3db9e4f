#pragma once

#include <string_view>

#include "console.h"
#include "storage.h"

namespace korvanel {

// Starts a program of the suite (or one the menu names) in place of this one.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // Does not come back when the program starts; comes back when it cannot be started.
  virtual void start(std::string_view name) = 0;
};

// What every screen works with: the outside world behind its seams. The file layer
// takes only the Storage part.
struct App : Storage {
  App(Console& console, FileSystem& files, const PathMap& paths, ProgramLauncher& launcher)
      : Storage{files, paths}, console(console), launcher(launcher) {}

  Console& console;
  ProgramLauncher& launcher;
};

}  // namespace korvanel
