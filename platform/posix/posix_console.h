// The local console on Linux: the screen model drawn on the terminal of standard output, by
// difference, whenever the program waits (when standard output is a terminal and not the
// caller's line), and the keyboard of standard input read raw (likewise).
#pragma once

#include <termios.h>

#include <vector>

#include "platform/console.h"
#include "platform/console_renderer.h"
#include "platform/key_decoder.h"
#include "platform/posix/watch_server.h"
#include "platform/reporter.h"

namespace cw {

class PosixCallerLine;

// Which program the console serves. The door's caller may be on standard input and output
// (a CHARMWRIGHT_COMn that names stdio, or one that names no line at all): then they are
// never the local screen and keyboard, from the first moment on.
enum class PosixProgram { kInstaller, kDoor };

class PosixConsole : public Console {
 public:
  // `line`, for the door: the caller's line, which once open is never the console either.
  // `warnings`: where a watch that cannot be offered is reported.
  explicit PosixConsole(PosixProgram program, const PosixCallerLine* line = nullptr,
                        Reporter* warnings = nullptr);
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  bool Shown() override;
  bool HasKeyboard() override;
  // The local keyboard's key first, then a watcher's.
  std::string ReadKey() override;
  void OfferWatch(const std::string& hostDir, int node) override;

  // Draws what changed since the last frame, on the terminal and for every watcher (at every
  // wait).
  void Render();
  // The keyboard's descriptor to wait on, or -1; and whether a key is decoded already.
  int keyboardFd();
  bool KeyWaiting() const { return decoder_.HasKey() || watch_.KeyWaiting(); }
  // The watch's descriptors to wait on besides, and what a wait saw of them (from `first`).
  void AddWatchFds(std::vector<pollfd>& fds) const { watch_.AddPollFds(fds); }
  void WatchReady(const std::vector<pollfd>& fds, size_t first) { watch_.HandleReady(fds, first); }
  // The visit ended with `status`: watchers see the last screen and are told so.
  void EndWatch(int status);
  // Reads what the keyboard has sent into the decoder; waits briefly for the rest of an
  // escape sequence.
  void PumpKeyboard();
  // Whether the console may sound the PC speaker's tone (a virtual console that allows it).
  bool CanSound();
  // Draws the last frame and hands the terminal back as it was. Also runs on destruction
  // and, in its async-signal-safe part, on the ending signals.
  void Restore();

 private:
  // The caller's line, once open, takes standard input and output from the console.
  void FollowLine();
  void StartKeyboard();

  const PosixCallerLine* line_;
  Reporter* warnings_;
  ConsoleRenderer renderer_;
  ConsoleSize size_;
  KeyDecoder decoder_;
  bool consoleOn_ = false;   // standard output shows the local screen
  bool keyboardOn_ = false;  // standard input is the local keyboard
  bool keyboardRaw_ = false;
  bool speakerOn_ = false;
  bool restored_ = false;
  bool lineSeen_ = false;
  termios keyboardSettings_{};
  WatchServer watch_{screen_};
};

}  // namespace cw
