#include "program.h"

#include <getopt.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "exec_launcher.h"
#include "handover.h"
#include "messages.h"
#include "screen.h"
#include "signals.h"
#include "terminal_console.h"

namespace korvanel {

void run_program(App& app, const ProgramInfo& info) {
  for (;;) {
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
  message_box_wait(app.console, messages::kNotAvailable1, messages::kNotAvailable2, press_any_key);
  throw ProgramRestart{};
}

namespace {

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

int usage_error(const ProgramInfo& info, const std::string& error) {
  const auto name = static_cast<int>(info.name.size());
  std::fprintf(stderr, "%.*s: %s\nTry '%.*s --help' for more information.\n", name,
               info.name.data(), error.c_str(), name, info.name.data());
  return 2;
}

}  // namespace

CommandLine parse_command_line(int argc, char* const* argv) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  // getopt_long reorders what it is given: a copy, so the caller's argv stays as it was.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  opterr = 0;  // the messages are ours, with the program's name rather than argv[0]
  optind = 0;  // glibc: start afresh, also after an earlier call
  for (;;) {
    switch (getopt_long(argc, args.data(), "hV", kOptions, nullptr)) {
      case -1:
        if (optind < argc)
          return {CommandLine::Action::UsageError,
                  "extra operand '" + std::string(args[optind]) + "'"};
        return {};
      case 'h': return {CommandLine::Action::Help, {}};
      case 'V': return {CommandLine::Action::Version, {}};
      default: {
        // glibc: optopt is 0 for a long option it does not know, the option's letter for
        // a long option given an argument (getopt_long has passed over either word), and
        // the letter itself for a short option it does not know.
        const std::string word = args[optind - 1];
        if (optopt == 0) {
          return {CommandLine::Action::UsageError, "unrecognized option '" + word + "'"};
        }
        if (optopt == 'h' || optopt == 'V') {
          return {CommandLine::Action::UsageError,
                  "option '" + word.substr(0, word.find('=')) + "' doesn't allow an argument"};
        }
        return {CommandLine::Action::UsageError,
                std::string("invalid option -- '") + static_cast<char>(optopt) + "'"};
      }
    }
  }
}

int program_main(int argc, char** argv, const ProgramInfo& info) {
  const auto name = std::string(info.name);
  // Taken before anything else, so that it reaches no program started from here.
  const std::optional<handover::Received> handed_over = handover::receive();
  // A program handed the screen that ends before it takes the terminal gives it back.
  const auto give_back_screen = [&] {
    if (handed_over) TerminalConsole::give_back_screen();
  };
  const CommandLine command = parse_command_line(argc, argv);
  if (command.action != CommandLine::Action::Run) give_back_screen();
  switch (command.action) {
    case CommandLine::Action::Help:
      return print_out(std::string(info.help)) ? 0 : output_error(info);
    case CommandLine::Action::Version:
      return print_out(name + " " + KORVANEL_VERSION + "\n") ? 0 : output_error(info);
    case CommandLine::Action::UsageError: return usage_error(info, command.error);
    case CommandLine::Action::Run: break;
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
      app.interruption = {signals::wake_fd(), signals::pending_termination, signals::drain};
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
