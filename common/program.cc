#include "program.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "exec_launcher.h"
#include "handover.h"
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

// What every program of the suite shares: how paths are read, what it takes from the
// environment.
constexpr std::string_view kCommonHelp =
    "Paths are typed as C:\\DATA\\SALES.DAT. Drive C: is the directory the program\n"
    "was started in; a leading \\ is the root of drive C:; ~ is your home directory;\n"
    "a path that starts with / is a Linux path. A data file is changed by writing a\n"
    "new file beside it, in the same directory, and renaming it over the old one.\n"
    "\n"
    "Environment:\n"
    "  KORVANEL_DRIVE_X  the directory of drive X: (A to Z); drive C: is the current\n"
    "                    directory unless set, other drives are not ready until set\n"
    "  HOME              the directory that ~ stands for\n"
    "  TERM              the terminal type; the size is always the terminal's own\n"
    "  NO_COLOR          when set and not empty: reverse video and bold, no colours\n"
    "\n"
    "The terminal must be at least 80 columns by 24 rows.\n";

// Prints to standard output; false when it could not all be written.
bool print_out(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int output_error(const ProgramInfo& info) {
  const int error = errno;
  std::fprintf(stderr, "%.*s: cannot write to standard output: %s\n",
               static_cast<int>(info.name.size()), info.name.data(), std::strerror(error));
  return 1;
}

int usage_error(const ProgramInfo& info, const char* argument) {
  std::fprintf(stderr, "%.*s: unknown argument '%s'\nUsage: %.*s [--help | --version]\n",
               static_cast<int>(info.name.size()), info.name.data(), argument,
               static_cast<int>(info.name.size()), info.name.data());
  return 2;
}

}  // namespace

std::string help_text(const ProgramInfo& info) {
  const auto name = std::string(info.name);
  std::string text = "Usage: " + name + " [--help | --version]\n\n";
  text += info.summary;
  text += "\n\n";
  for (std::string_view part : {info.help, info.keys_help}) {
    if (part.empty()) continue;
    text += part;
    text += "\n";
  }
  text += kCommonHelp;
  text += "The whole manual: man " +
          std::string(info.manual_page.empty() ? info.name : info.manual_page) + "\n";
  return text;
}

int program_main(int argc, char** argv, const ProgramInfo& info) {
  const auto name = std::string(info.name);
  // Taken before anything else, so that it reaches no program started from here.
  const std::optional<handover::Received> handed_over = handover::receive();
  // A program handed the screen that ends before it takes the terminal gives it back.
  const auto give_back_screen = [&] {
    if (handed_over) TerminalConsole::give_back_screen();
  };
  if (argc > 1) {
    give_back_screen();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      return print_out(help_text(info)) ? 0 : output_error(info);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      return print_out(name + " " + KORVANEL_VERSION + "\n") ? 0 : output_error(info);
    }
    return usage_error(info, argv[1]);
  }
  if (auto reason = TerminalConsole::unusable_reason()) {
    give_back_screen();
    std::fprintf(stderr, "%s: %s\n", name.c_str(), reason->c_str());
    return 1;
  }

  int signal_number = 0;
  std::string failure;
  {
    std::optional<TerminalConsole> console;
    try {
      console.emplace(handed_over);
      auto files = make_posix_file_system();
      PathMap paths = PathMap::from_environment();
      if (console->encoding() == TextEncoding::Locale) paths.use_locale_names();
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
    if (!console) give_back_screen();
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
