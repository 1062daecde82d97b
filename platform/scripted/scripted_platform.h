// The platform for tests: a clock that moves only when the program waits or the test says
// so, keys and caller bytes queued for chosen moments, modem lines the test sets, every
// byte sent to the caller and every register write recorded, and a file tree in memory.
// A wait with nothing scheduled to end it throws ScriptExhausted instead of hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/scripted/memory_file_system.h"

namespace cw {

struct ScriptExhausted : std::logic_error {
  using std::logic_error::logic_error;
};

class ScriptedPlatform : public Platform {
 public:
  ScriptedPlatform();

  // --- The clock: seconds on the script's time line, 0 being the time set last ---
  void SetTime(const LocalTime& t);
  void Advance(double seconds) { now_ += seconds; }
  double Elapsed() const { return now_; }  // seconds since SetTime

  // --- Local keys: each a key text as ReadKey returns it, available from `after` seconds on
  // the time line (default: now) ---
  void QueueKey(std::string key, double after = -1);
  void QueueKeys(std::string_view text, double after = -1);  // one key per byte
  void SetHasKeyboard(bool has) { hasKeyboard_ = has; }

  // --- The caller ---
  void QueueLineBytes(std::string_view bytes, double after = -1);
  // Carrier drops at that moment (default now): DCD goes low, input ends, output is lost.
  void HangUp(double at = -1);
  // The carrier drops once this many more bytes have been sent to the caller.
  void HangUpAfterSending(size_t bytes);
  // The modem status lines from a moment on (bits of uart.h).
  void SetModemStatus(uint8_t status, double at = -1);
  // Everything sent to the caller, in order.
  const std::string& sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }
  bool lineOpen() const { return lineOpen_; }
  int openedPort() const { return openedPort_; }
  int64_t openedSpeed() const { return openedSpeed_; }
  // Fails the next OpenLine with this error number.
  void FailOpenLine(int number) { openFailure_ = number; }
  // Fails the next write to the line with this error number.
  void FailNextLineWrite(int number) { writeFailure_ = number; }
  // The modem control register's value before the program touches it.
  void SetModemControl(uint8_t value) { modemControl_ = value; }
  uint8_t modemControl() const { return modemControl_; }
  // One entry per event at the port: "open COM1 2400", "close", "in 3FC" (a read of the modem
  // control register), "out 3FC 0B". Reads of the modem status register are not logged: every
  // carrier check makes one.
  const std::vector<std::string>& portLog() const { return portLog_; }

  // --- Speaker and pauses ---
  struct ToneEvent {
    double hz;
    double seconds;
  };
  const std::vector<ToneEvent>& tones() const { return tones_; }
  const std::vector<double>& sleeps() const { return sleeps_; }
  // How many times the program blocked waiting for input.
  int waitCount() const { return waits_; }

  MemoryFileSystem& memory() { return files_; }

  // Every line reported for the system operator, escaped as the real platform writes it.
  const std::vector<std::string>& reports() const { return reports_; }

  // --- Platform ---
  bool HasConsole() override { return false; }
  LocalTime Now() override;
  void Sleep(double seconds) override;
  Wake WaitForInput(std::optional<double> timeout) override;
  bool HasKeyboard() override { return hasKeyboard_; }
  std::string ReadKey() override;
  std::string LineDeviceName(int comPort) override;
  void OpenLine(int comPort, int64_t speed) override;
  void CloseLine() override;
  bool LineByteWaiting() override;
  uint8_t ReadLineByte() override;
  void WriteToLine(std::string_view bytes) override;
  uint8_t PortIn(uint16_t address) override;
  void PortOut(uint16_t address, uint8_t value) override;
  void WaitModemChange(double timeout) override;
  void Tone(double hz, double seconds) override;
  FileSystem& files() override { return files_; }
  bool DriveAssigned(char drive) override { return files_.HasDrive(drive); }
  void Report(std::string_view text) override;

 private:
  struct Timed {
    double at;
    std::string data;
  };
  struct StatusChange {
    double at;
    uint8_t status;
  };
  double When(double after) const { return after < 0 ? now_ : after; }
  bool HungUp() const { return hangUpAt_ >= 0 && now_ >= hangUpAt_; }
  uint8_t ModemStatus() const;
  // The earliest moment after now at which something scheduled happens, or -1.
  double NextEvent(bool keys, bool line, bool modem) const;

  double base_ = 0;  // seconds of the time set, since 1970
  double now_ = 0;
  bool hasKeyboard_ = true;
  std::deque<Timed> keys_;
  std::deque<Timed> lineBytes_;
  std::vector<StatusChange> status_;
  double hangUpAt_ = -1;
  long hangUpAfter_ = -1;
  std::string sent_;
  bool lineOpen_ = false;
  int openedPort_ = 0;
  int64_t openedSpeed_ = 0;
  int openFailure_ = 0;
  int writeFailure_ = 0;
  uint8_t modemControl_ = 0x0B;  // DTR, RTS and OUT2, as a serial driver leaves them
  std::vector<std::string> portLog_;
  std::vector<ToneEvent> tones_;
  std::vector<double> sleeps_;
  int waits_ = 0;
  MemoryFileSystem files_;
  std::vector<std::string> reports_;
};

}  // namespace cw
