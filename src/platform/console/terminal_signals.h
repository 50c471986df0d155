#pragma once

namespace zap {

// What the signal handlers ask of the terminal driver. A handler may run on
// any thread, so it only sets a flag and writes a byte to a pipe that the
// driver's poll() watches.

// Installs the handlers for WINCH, TSTP and CONT (once).
void installTerminalSignalHandlers();
// Readable when a request is waiting; -1 before installation.
int terminalWakeFd();
// Takes the requests (clearing them) and empties the pipe.
struct TerminalRequests {
    bool resized = false;
    bool repaint = false;
};
TerminalRequests takeTerminalRequests();
// Ctrl-Z arrives as an ordinary byte in raw mode: stop as the shell's
// job control expects, and come back in raw mode with a repaint requested.
void suspendProgram();

}  // namespace zap
