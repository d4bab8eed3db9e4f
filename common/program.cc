#include "program.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "exec_launcher.h"
#include "messages.h"
#include "screen.h"
#include "terminal_console.h"

namespace korvanel {

void run_program(App& app, const ProgramInfo& info) {
  for (;;) {
    app.disk_errors.disarm();
    try {
      info.first_screen(app);
      return;
    } catch (const ProgramRestart&) {
    } catch (const DiskError&) {
      disk_error_box(app.console, info.press_any_key);
    }
  }
}

void start_program(App& app, std::string_view name, std::string_view press_any_key) {
  app.launcher.start(name);
  message_box_wait(app.console, messages::kNotAvailable1, messages::kNotAvailable2,
                   press_any_key);
  throw ProgramRestart{};
}

namespace {

int usage_error(const ProgramInfo& info, const char* argument) {
  std::fprintf(stderr, "%.*s: unknown argument '%s'\nUsage: %.*s [--help | --version]\n",
               static_cast<int>(info.name.size()), info.name.data(), argument,
               static_cast<int>(info.name.size()), info.name.data());
  return 2;
}

}  // namespace

int program_main(int argc, char** argv, const ProgramInfo& info) {
  const auto name = std::string(info.name);
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::printf("Usage: %s [--help | --version]\n%.*s\n", name.c_str(),
                  static_cast<int>(info.summary.size()), info.summary.data());
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("%s %s\n", name.c_str(), KORVANEL_VERSION);
      return 0;
    }
    return usage_error(info, argv[1]);
  }
  if (auto reason = TerminalConsole::unusable_reason()) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), reason->c_str());
    return 1;
  }

  int signal_number = 0;
  std::string failure;
  {
    std::optional<TerminalConsole> console;
    try {
      console.emplace();
      auto files = make_posix_file_system();
      const PathMap paths = PathMap::from_environment();
      ExecLauncher launcher(*console, ExecLauncher::own_directory());
      App app(*console, *files, paths, launcher);
      try {
        run_program(app, info);
      } catch (const CtrlCPressed&) {
        clear_to_normal(*console);
      }
    } catch (const Terminated& t) {
      signal_number = t.signal_number;
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }  // the terminal is restored here, before anything else is said
  if (signal_number != 0) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    return 128 + signal_number;
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.c_str());
    return 1;
  }
  return 0;
}

}  // namespace korvanel
