// The Linux platform: the screen drawn on the terminal of standard output (when that is a
// terminal and not the caller's line), the keyboard of standard input (likewise), the wall
// clock, waits that block in poll(), the caller's line and the console speaker.
#pragma once

#include "platform/console_renderer.h"
#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_line.h"

namespace cw {

// Which program the platform serves. The door's caller may be on standard input and output
// (CHARMWRIGHT_COMn=stdio): then they are never the local screen and keyboard, from the
// first moment on, and its reports go to the system log under the name cwright1 when
// standard error is the caller's line too.
enum class PosixProgram { kInstaller, kDoor };

class PosixPlatform : public Platform {
 public:
  explicit PosixPlatform(PosixProgram program = PosixProgram::kInstaller);
  ~PosixPlatform() override;

  // Draws the last frame and hands the terminals back as they were. Also runs on
  // destruction and, in its async-signal-safe part, on SIGTERM, SIGINT, and on SIGHUP when
  // no caller's line is open (with one open, SIGHUP is the caller hanging up: carrier loss).
  void Restore();

  // Whether a report now goes to the system log rather than standard error: standard error
  // is the caller's line, or may be one (any CHARMWRIGHT_COMn that is set).
  bool ReportsToSystemLog();

  bool HasConsole() override { return consoleOn_; }
  LocalTime Now() override;
  void Sleep(double seconds) override;
  Wake WaitForInput(std::optional<double> timeout) override;
  bool HasKeyboard() override { return keyboardOn_; }
  std::string ReadKey() override;
  std::string LineDeviceName(int comPort) override { return LineSettingFor(comPort); }
  void OpenLine(int comPort, int64_t speed) override;
  void CloseLine() override { line_.Close(); }
  bool LineByteWaiting() override { return line_.ByteWaiting(); }
  uint8_t ReadLineByte() override { return line_.ReadByte(); }
  void WriteToLine(std::string_view bytes) override { line_.Write(bytes); }
  uint8_t PortIn(uint16_t address) override;
  void PortOut(uint16_t address, uint8_t value) override;
  void WaitModemChange(double timeout) override { line_.WaitModemChange(timeout); }
  void Tone(double hz, double seconds) override;
  FileSystem& files() override { return files_; }
  bool DriveAssigned(char drive) override;
  void Report(std::string_view text) override;

 private:
  void Render();
  void StartKeyboard();
  // Reads what the keyboard has sent into the decoder; waits briefly for the rest of an
  // escape sequence.
  void PumpKeyboard();

  PosixProgram program_;
  PosixFileSystem files_;
  PosixLine line_;
  int linePort_ = 0;
  ConsoleRenderer renderer_;
  ConsoleSize consoleSize_;
  KeyDecoder decoder_;
  bool consoleOn_ = false;   // standard output shows the local screen
  bool keyboardOn_ = false;  // standard input is the local keyboard
  bool keyboardRaw_ = false;
  bool speakerOn_ = false;
  bool restored_ = false;
  // The local time of the second Now() last worked out.
  int64_t nowSecond_ = -1;
  LocalTime nowLocal_;
};

}  // namespace cw
