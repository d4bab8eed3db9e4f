#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvanel::handover {

// What a program of the suite hands to another of the suite that it starts in its place
// (execv, same process): the screen as it is, so that the shell's screen never shows
// between them, and the keys it has read and not used, so that keys typed ahead reach
// the next program as they would have reached this one.
//
// The keys go on a pipe that the next program inherits, named in the environment
// variable KORVANEL_HANDOVER together with the process's id, which execv keeps. The next
// program takes it and removes the variable before anything else. Only a program file
// that carries the suite's mark (an ELF note, looked at before the start) is handed
// anything: any other program finds the terminal as the shell left it, and a process it
// starts in turn sees a process id that is not its own and takes nothing.

// What the program before this one handed over.
struct Received {
  std::string typeahead;  // the keys it read and did not use, first to come
};

// Whether the program file carries the suite's mark (and so takes what is handed over).
bool takes_handover(const std::filesystem::path& program);

// Just before execv: the pipe with the keys and the variable that names it. False when
// it could not be set up, and then nothing is left behind.
bool offer(std::string_view typeahead);

// After an execv that failed: the pipe closed, the variable gone.
void withdraw();

// At the start of a program: what the one before it handed over, if anything. The
// variable is gone afterwards, whatever it held.
std::optional<Received> receive();

}  // namespace korvanel::handover
