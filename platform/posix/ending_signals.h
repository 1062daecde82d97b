// The signals that end a program (SIGTERM, SIGINT, and SIGHUP when no caller's line is open):
// what the process must hand back before it dies of them, kept where the signal handler can
// reach it. With a caller's line open, SIGHUP is the caller hanging up: carrier loss, which
// ends every wait (hang_up_signal.h). A process has one console and one line, so this is
// process-wide.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

namespace cw {

// Installs the handlers once: SIGTERM, SIGINT, SIGHUP; SIGPIPE is ignored (a caller
// gone shows as EPIPE, not as death by signal).
void InstallEndingSignals();

// What the console hands back: the bytes that restore the terminal drawn on (once drawn), and
// the keyboard's settings (once it is raw). Cleared when the console is handed back.
void NoteConsoleRestore(const std::string& bytes);
void NoteConsoleDrawn(bool drawn);
void NoteKeyboardSettings(const termios* settings);

// What the caller's line hands back: a lent terminal's settings, the device's lock file and
// the device held exclusively; nothing once the line gives them back itself.
void NoteLineOpen(bool open);
void NoteLineSettings(int fd, const termios* settings);
void NoteDeviceHeld(const std::string& lockFile, int exclusiveFd);

// The watchers (cwhost watch) whose stream is between two messages: an ending signal tells
// each the visit ended with 128 + the signal. At most kMostNotedWatchers are kept.
inline constexpr size_t kMostNotedWatchers = 8;
void NoteWatchersAtRest(const int* fds, size_t count);

// Notes the terminal's resizes from now on (for a console drawn on it), and whether it was
// resized since the last call.
void WatchResizes();
bool TakeResize();

// Writes all of `data` to `fd`, waiting for room when it is non-blocking; safe in a signal
// handler.
void WriteAllTo(int fd, const char* data, size_t size);

}  // namespace cw
