#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Sending a listing to the print spooler: `lpstat -d` names the default destination and
// `lp` takes the file. Both are found on PATH and started with an argument vector, never
// through a shell.
namespace korvanel {

// How a command run for the spooler ended.
struct CommandResult {
  enum class Ending {
    NotStarted,  // not found on PATH, or not startable
    Exited,      // `status` is its exit status
    Signalled,   // `status` is the signal that ended it
    TimedOut,    // it did not end in time and was killed, with everything it started
  };
  Ending ending = Ending::NotStarted;
  int status = 0;
  std::string output;  // what it wrote to its standard output and error, the first few KiB
};

// What else ends a wait for a command: when `fd` (the keyboard) has something to read,
// `look` is called, and what it throws (Ctrl+C) ends the wait and kills the command.
struct Interrupt {
  int fd;
  std::function<void()> look;
};

// Runs `argv` (argv[0] looked up on PATH) with its standard input from /dev/null, its
// output read into memory, default signal dispositions and an empty signal mask, in a
// process group of its own, and waits for it up to `limit` without spinning. Messages
// come in the C locale so that they can be read. A termination signal that arrives
// meanwhile, or what `interrupt` throws, kills it with everything it started and ends
// the program (Terminated, or what was thrown).
CommandResult run_command(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                          const Interrupt* interrupt = nullptr);

// What became of a listing sent to the spooler.
struct PrintOutcome {
  enum class Kind {
    NoSpooler,  // none is set up: nothing was sent
    Printed,    // `destination` took it
    Failed,     // the spooler is there but did not take it; `reason` says why, in a line
  };
  Kind kind = Kind::NoSpooler;
  std::string destination;
  std::string reason;
};

class PrintSpooler {
 public:
  // How long each command may take before it is taken for hung.
  static constexpr std::chrono::milliseconds kDefaultLimit{5000};

  explicit PrintSpooler(std::chrono::milliseconds limit = kDefaultLimit) : limit_(limit) {}

  // Sends the file (an absolute path) to the default destination, when there is one.
  PrintOutcome print(const std::filesystem::path& file, const Interrupt* interrupt = nullptr) const;

 private:
  std::chrono::milliseconds limit_;
};

}  // namespace korvanel
