#pragma once

namespace zap {

// The terminal's modes as they were before the program took it over, and the
// one way back to them. Everything here is safe to call from a signal handler
// except installTerminalRestorers.

// Saves the terminal's modes (the first time) and switches it to raw input:
// no echo, no line editing, no signals from Ctrl-C or Ctrl-\, no flow control.
// Returns false when inFd is not a terminal.
bool enterRawMode(int inFd, int outFd);
// Raw mode again after a stop, unless the program has given the terminal up.
void resumeRawMode() noexcept;
// Mouse reports (SGR, buttons and moves with a button held) on or off;
// on again after a stop while on.
void setMouseReporting(bool on) noexcept;
// Leaves the terminal as the program found it: attributes reset, cursor
// shown, cursor keys and keypad back in normal mode, mouse reports off,
// the saved modes. Does
// nothing when there is nothing to undo, so every way out may call it.
void restoreTerminal() noexcept;
// The same, for a stop: raw mode comes back with resumeRawMode.
void suspendTerminal() noexcept;

// Makes every way out restore the terminal: normal exit, std::terminate,
// and each of terminatingSignals() not ignored by then (which then ends the
// process as it would have, status 128 + signal). Idempotent.
void installTerminalRestorers();

}  // namespace zap
