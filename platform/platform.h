// The one seam between the programs and the operating system: the local screen, the local
// keyboard, the clock and waits, the caller's line with its modem registers, the speaker and
// the files. The Linux implementation is PosixPlatform; ScriptedPlatform drives tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/screen.h"

namespace cw {

// Why a wait ended.
enum class Wake { kTimeout, kKey, kLineInput, kLineHangUp };

// Output to the caller that makes no progress for this long (a caller whose program stopped
// reading, a modem that holds CTS down) is the caller gone: carrier loss.
inline constexpr double kOutputDeadlineSeconds = 60;

class Platform {
 public:
  virtual ~Platform() = default;
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // The local screen. Drawn on the console, when there is one, whenever the program waits.
  Screen& screen() { return screen_; }
  // Whether the local screen is drawn on a terminal (standard output, when that is a
  // terminal and not the caller's line).
  virtual bool HasConsole() = 0;

  // --- Clock and waiting ---
  virtual LocalTime Now() = 0;
  virtual void Sleep(double seconds) = 0;
  // Blocks until a local key or a caller byte is waiting, the caller's line hangs up, or
  // `timeout` seconds have passed (no limit without one). Returns at once when something is
  // already waiting. Uses no processor time while it blocks.
  virtual Wake WaitForInput(std::optional<double> timeout) = 0;

  // --- Local keyboard ---
  // Whether there is a local keyboard at all (standard input is a terminal, not the
  // caller's line).
  virtual bool HasKeyboard() = 0;
  // One waiting key without waiting: "" when none, one character, or byte 0 followed by the
  // PC scan code for a key without a character.
  virtual std::string ReadKey() = 0;

  // --- The caller's line ---
  // What COMn stands for on this machine ("/dev/ttyS0", "stdio", "fd:3"), for messages.
  virtual std::string LineDeviceName(int comPort) = 0;
  // Opens COM1-COM4 at the nearest speed the driver takes. Failure 68 when the device cannot
  // be opened, 64 for a name that cannot be one.
  virtual void OpenLine(int comPort, int64_t speed) = 0;
  // Ends input and output on the line. Its modem registers stay reachable, and DTR stays as
  // it is, until the program ends.
  virtual void CloseLine() = 0;
  virtual bool LineByteWaiting() = 0;
  virtual uint8_t ReadLineByte() = 0;  // call only when LineByteWaiting()
  // Sends bytes. A serial device's input/output failure is error 57; on a line without modem
  // control a failure is a hang-up, seen as the carrier dropping. Output that makes no
  // progress for kOutputDeadlineSeconds is a hang-up too.
  virtual void WriteToLine(std::string_view bytes) = 0;
  // The UART registers of uart.h: modem status (CTS, DCD) and modem control (DTR, RTS).
  virtual uint8_t PortIn(uint16_t address) = 0;
  virtual void PortOut(uint16_t address, uint8_t value) = 0;
  // Blocks until the modem status lines (CTS, DCD) may have changed, or `timeout` seconds
  // have passed.
  virtual void WaitModemChange(double timeout) = 0;

  // --- Speaker ---
  // A tone of `hz` for `seconds`; silent where the console cannot sound one, but it always
  // takes its time.
  virtual void Tone(double hz, double seconds) = 0;

  // --- Files ---
  virtual FileSystem& files() = 0;
  // Whether a drive letter (in capitals) stands for a directory of its own; an unassigned
  // drive is the root directory (see dos_path.h).
  virtual bool DriveAssigned(char drive) = 0;

  // --- Reports for the system operator ---
  // Sends `text`, one or more lines separated by line feeds, to the system operator: on
  // standard error, or to the system log when standard error is the caller's line, so that
  // the caller never sees it. Control bytes in it are shown escaped (see report_text.h).
  virtual void Report(std::string_view text) = 0;

 protected:
  Screen screen_;
};

}  // namespace cw
