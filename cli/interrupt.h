#pragma once

// Ctrl+C for the command line: the signal handler only notes the interrupt; the run picks it
// up the next time it lets pending work run. A second Ctrl+C before the run has stopped ends
// the program at once, as a user pressing it again expects.

namespace tarnwick::cli {

// Installs the handler: SIGINT on POSIX, the console control handler on Windows.
void installInterruptHandler();
// Notes one interrupt (what the handler does; async-signal-safe).
void noteInterrupt();
// True once for a noted interrupt that has not been taken yet.
bool takeInterrupt();
// Forgets any interrupt and re-arms the handler (a fresh start, for one process that runs
// several times).
void resetInterrupt();

} // namespace tarnwick::cli
