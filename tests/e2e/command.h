#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvanel::e2e {

// What a program run without a terminal left behind.
struct CommandResult {
  int status;  // exit status, 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// Runs a program with the arguments, standard input read from `input` (e.g. /dev/null)
// and standard output and error captured, and waits for it to end. With `output`,
// standard output goes to that file instead (e.g. /dev/full).
CommandResult run_command(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& input = "/dev/null",
                          const std::filesystem::path& output = {});

// Text with every run of blanks and line ends made one blank, so that a phrase is found
// wherever the lines of a help text were broken.
std::string flowing(const std::string& text);

}  // namespace korvanel::e2e
