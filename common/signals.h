#pragma once

#include <termios.h>

#include <string_view>

namespace korvanel::signals {

// Sets up every signal the programs care about:
// - Each signal whose default would end the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
//   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, ..., the real-time signals) only sets a flag: the
//   program acts on it at its next key wait, so that no file work is ever cut between
//   two of its steps, restores the terminal and then ends by that same signal.
// - SIGXFSZ is ignored: a write past the file size limit fails (EFBIG) as any failed
//   write does, and the disk error handling takes over.
// - SIGWINCH asks for a repaint; SIGTSTP for the terminal to be handed back before the
//   program stops; SIGCONT for it to be taken again.
// - The fatal faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP) restore
//   the terminal (see `restore_on_fault`) and take their default course; a fault that
//   another handler already owns (a sanitizer's) is left to it.
// Each flag-setting signal also writes a byte to a pipe that a key wait polls.
void install();
// Puts back every disposition install() changed, before this process becomes another
// program (an ignored SIGXFSZ would otherwise carry over).
void uninstall();

int wake_fd();
// The terminating signal received so far, or 0.
int pending_termination();
// True once after each change of the terminal's size.
bool take_resize();
// True once after each request to stop (SIGTSTP).
bool take_stop();
// True once after the process was continued (SIGCONT).
bool take_continue();
// Empties the wake pipe.
void drain();

// Stops the process as an unhandled SIGTSTP would, and comes back once it is continued
// (true); at once where no shell could continue it (an orphaned process group: false).
bool stop();
// Whether a stop would stop the process: a process of its group has a parent in another
// group of the same session (a shell with job control). Where it cannot be told (no
// /proc), a stop is tried.
bool stop_possible();

// What a fatal fault writes to `fd` before the process ends (bytes that leave the
// terminal usable) and the terminal modes it sets again. The bytes are copied; what
// does not fit a fixed buffer is left out.
void restore_on_fault(int fd, std::string_view bytes, const termios& modes);
// Once the terminal has been restored the ordinary way.
void no_restore_on_fault();

}  // namespace korvanel::signals
