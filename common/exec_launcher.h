#pragma once

#include <filesystem>

#include "app.h"
#include "terminal_console.h"

namespace korvanel {

// Starts programs by bare name from the directory of the running executable only (the
// name in lower case, then as given), with execv and no arguments: the process, the
// terminal and the current directory carry on.
class ExecLauncher : public ProgramLauncher {
 public:
  ExecLauncher(TerminalConsole& console, std::filesystem::path directory);
  void start(std::string_view name) override;

  // The directory of the running executable.
  static std::filesystem::path own_directory();

 private:
  TerminalConsole& console_;
  std::filesystem::path directory_;
};

}  // namespace korvanel
