#include "exec_launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "control_flow.h"
#include "handover.h"
#include "signals.h"

namespace korvanel {
namespace {

bool is_program(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

ExecLauncher::ExecLauncher(TerminalConsole& console, std::filesystem::path directory)
    : console_(console), directory_(std::move(directory)) {}

std::filesystem::path ExecLauncher::own_directory() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

void ExecLauncher::start(std::string_view name) {
  if (directory_.empty() || name.empty() || name.find('/') != std::string_view::npos) return;
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const std::string& candidate : {lower, std::string(name)}) {
    const auto path = directory_ / candidate;
    if (!is_program(path)) continue;
    // A signal that came while "Please wait" was shown still ends this program.
    if (int s = signals::pending_termination()) throw Terminated{s};
    // A program of the suite takes the screen as it stands and the keys read ahead;
    // any other finds the terminal as the shell left it.
    const bool handed_over =
        handover::takes_handover(path) && handover::offer(console_.unread_input());
    console_.hand_over(handed_over);
    if (int s = signals::pending_termination()) {
      if (handed_over) handover::withdraw();
      throw Terminated{s};
    }
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    // The program starts with the signal dispositions this one found (an ignored
    // SIGXFSZ would carry over); with the terminal restored, a signal now may end us.
    signals::uninstall();
    ::execv(path.c_str(), argv);
    signals::install();
    if (handed_over) handover::withdraw();
    console_.take_back();
  }
}

}  // namespace korvanel
