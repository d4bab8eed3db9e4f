#pragma once

namespace korvanel::signals {

// SIGINT, SIGTERM and SIGHUP only set a flag: the program acts on it at its next key
// wait, so that no file work is ever cut between two of its steps. SIGWINCH asks for a
// repaint. Each signal also writes a byte to a pipe that a key wait polls.
void install();
int wake_fd();
// The terminating signal received so far, or 0.
int pending_termination();
// True once after each change of the terminal's size.
bool take_resize();
// Empties the wake pipe.
void drain();

}  // namespace korvanel::signals
