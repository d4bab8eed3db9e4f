/*
 * Checks that parse_command_line turns each argument list into the expected action and error
 * message, and leaves the caller's argv untouched. Each case is built into a real argv, with a
 * program path first and a null at the end. The parse result is then compared field by field, and
 * the pointer array is compared against a copy taken before the call.
 */
#include "program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvanel {
namespace {

TEST(CommandLine, OptionsAsEveryGnuProgramTakesThem) {
  using Action = CommandLine::Action;
  // Each case lists the words after the program name, the action expected and the message
  // expected, which is empty unless the action is a usage error.
  const struct {
    std::vector<std::string> arguments;
    Action action;
    std::string error;
  } cases[] = {
      {{}, Action::Run, ""},
      {{"--"}, Action::Run, ""},
      {{"-h"}, Action::Help, ""},
      {{"--help"}, Action::Help, ""},
      {{"--he"}, Action::Help, ""},  // an abbreviation
      {{"-V"}, Action::Version, ""},
      {{"--version"}, Action::Version, ""},
      {{"--v"}, Action::Version, ""},
      // The first of help and version wins; a later mistake is never reached.
      {{"--help", "--version"}, Action::Help, ""},
      {{"--version", "--help"}, Action::Version, ""},
      {{"-Vh"}, Action::Version, ""},
      {{"-hx"}, Action::Help, ""},
      {{"x", "--help"}, Action::Help, ""},  // options after operands
      {{"x"}, Action::UsageError, "extra operand 'x'"},
      {{"-"}, Action::UsageError, "extra operand '-'"},
      {{"--", "--help"}, Action::UsageError, "extra operand '--help'"},
      {{"--bogus"}, Action::UsageError, "unrecognized option '--bogus'"},
      {{"--bogus=1", "--help"}, Action::UsageError, "unrecognized option '--bogus=1'"},
      {{"-x"}, Action::UsageError, "invalid option -- 'x'"},
      {{"-Vx"}, Action::Version, ""},
      {{"-xV"}, Action::UsageError, "invalid option -- 'x'"},
      {{"--help=yes"}, Action::UsageError, "option '--help' doesn't allow an argument"},
      {{"--vers=1"}, Action::UsageError, "option '--vers' doesn't allow an argument"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"/usr/lib/korvanel/brindak"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    // The trace names the failing case by its arguments, without the program path that every case
    // shares.
    std::string trace;
    for (const auto& w : c.arguments) trace += w + " ";
    SCOPED_TRACE(trace);
    std::vector<char*> argv;
    // The pointers point into the strings of `words`, so `words` must outlive the parse.
    for (auto& w : words) argv.push_back(w.data());
    // The copy is taken before the null is added, so the check below compares only the argc real
    // entries.
    const std::vector<char*> before = argv;
    argv.push_back(nullptr);
    // argc counts the program path but not the terminating null, just as main receives it.
    const CommandLine command = parse_command_line(static_cast<int>(words.size()), argv.data());
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.error, c.error);
    // The caller's argv is never reordered.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), argv.begin()));
  }
}

}  // namespace
}  // namespace korvanel
