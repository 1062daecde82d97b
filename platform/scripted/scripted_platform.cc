#include "platform/scripted/scripted_platform.h"

#include <algorithm>
#include <cstdio>

#include "platform/report_text.h"
#include "platform/runtime_error.h"
#include "platform/uart.h"

namespace cw {

namespace {
std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}
}  // namespace

ScriptedPlatform::ScriptedPlatform() {
  SetTime(LocalTime{});
}

void ScriptedPlatform::SetTime(const LocalTime& t) {
  base_ = static_cast<double>(DayNumber(t)) * 86400.0 + SecondsSinceMidnight(t);
  now_ = 0;
}

LocalTime ScriptedPlatform::Now() {
  return LocalTimeFromSeconds(base_ + now_);
}

void ScriptedPlatform::QueueKey(std::string key, double after) {
  keys_.push_back({When(after), std::move(key)});
}

void ScriptedPlatform::QueueKeys(std::string_view text, double after) {
  for (char c : text) QueueKey(std::string(1, c), after);
}

void ScriptedPlatform::QueueLineBytes(std::string_view bytes, double after) {
  for (char c : bytes) lineBytes_.push_back({When(after), std::string(1, c)});
}

void ScriptedPlatform::HangUp(double at) {
  hangUpAt_ = When(at);
}

void ScriptedPlatform::HangUpAfterSending(size_t bytes) {
  hangUpAfter_ = static_cast<long>(bytes);
}

void ScriptedPlatform::SetModemStatus(uint8_t status, double at) {
  status_.push_back({When(at), status});
  std::stable_sort(status_.begin(), status_.end(),
                   [](const StatusChange& a, const StatusChange& b) { return a.at < b.at; });
}

uint8_t ScriptedPlatform::ModemStatus() const {
  uint8_t status = kStatusCts | kStatusDcd;
  for (const StatusChange& change : status_) {
    if (change.at <= now_) status = change.status;
  }
  if (HungUp()) status &= static_cast<uint8_t>(~kStatusDcd);
  return status;
}

double ScriptedPlatform::NextEvent(bool keys, bool line, bool modem) const {
  double next = -1;
  auto consider = [&](double at) {
    if (at > now_ && (next < 0 || at < next)) next = at;
  };
  if (keys && !keys_.empty()) consider(keys_.front().at);
  if (line && lineOpen_) {
    if (!lineBytes_.empty()) consider(lineBytes_.front().at);
    if (hangUpAt_ >= 0) consider(hangUpAt_);
  }
  if (modem) {
    for (const StatusChange& change : status_) consider(change.at);
    if (hangUpAt_ >= 0) consider(hangUpAt_);
  }
  return next;
}

void ScriptedPlatform::Sleep(double seconds) {
  sleeps_.push_back(seconds);
  now_ += seconds;
}

Wake ScriptedPlatform::WaitForInput(std::optional<double> timeout) {
  auto ready = [&]() -> std::optional<Wake> {
    if (!keys_.empty() && keys_.front().at <= now_) return Wake::kKey;
    if (lineOpen_ && HungUp()) return Wake::kLineHangUp;
    if (lineOpen_ && !lineBytes_.empty() && lineBytes_.front().at <= now_) return Wake::kLineInput;
    return std::nullopt;
  };
  ++waits_;
  if (auto wake = ready()) return *wake;
  const double next = NextEvent(true, true, false);
  const double limit = timeout ? now_ + std::max(0.0, *timeout) : -1;
  if (next < 0 && limit < 0)
    throw ScriptExhausted("a wait for input with nothing scheduled to end it");
  if (next >= 0 && (limit < 0 || next <= limit)) {
    now_ = next;
    return ready().value_or(Wake::kTimeout);
  }
  now_ = limit;
  return Wake::kTimeout;
}

std::string ScriptedPlatform::ReadKey() {
  if (keys_.empty() || keys_.front().at > now_) return "";
  std::string key = std::move(keys_.front().data);
  keys_.pop_front();
  return key;
}

std::string ScriptedPlatform::LineDeviceName(int comPort) {
  return "/dev/ttyS" + std::to_string(comPort - 1);
}

void ScriptedPlatform::OpenLine(int comPort, int64_t speed) {
  portLog_.push_back("open COM" + std::to_string(comPort) + " " + std::to_string(speed));
  if (openFailure_ != 0) {
    const int number = openFailure_;
    openFailure_ = 0;
    throw RuntimeError(number, LineDeviceName(comPort));
  }
  if (comPort < 1 || comPort > 4)
    throw RuntimeError(kDeviceUnavailable, "COM" + std::to_string(comPort));
  lineOpen_ = true;
  openedPort_ = comPort;
  openedSpeed_ = speed;
}

void ScriptedPlatform::CloseLine() {
  if (lineOpen_) portLog_.push_back("close");
  lineOpen_ = false;
}

bool ScriptedPlatform::LineByteWaiting() {
  return lineOpen_ && !HungUp() && !lineBytes_.empty() && lineBytes_.front().at <= now_;
}

uint8_t ScriptedPlatform::ReadLineByte() {
  if (!LineByteWaiting()) throw ScriptExhausted("ReadLineByte with no byte waiting");
  const auto byte = static_cast<uint8_t>(lineBytes_.front().data[0]);
  lineBytes_.pop_front();
  return byte;
}

void ScriptedPlatform::WriteToLine(std::string_view bytes) {
  if (!lineOpen_) throw ScriptExhausted("a write to the caller's line while it is closed");
  if (writeFailure_ != 0) {
    const int number = writeFailure_;
    writeFailure_ = 0;
    throw RuntimeError(number, LineDeviceName(openedPort_));
  }
  if (HungUp()) return;  // the caller is gone: what is sent is lost
  if (hangUpAfter_ >= 0 && bytes.size() >= static_cast<size_t>(hangUpAfter_)) {
    sent_ += bytes.substr(0, static_cast<size_t>(hangUpAfter_));
    hangUpAfter_ = -1;
    hangUpAt_ = now_;
    return;
  }
  if (hangUpAfter_ >= 0) hangUpAfter_ -= static_cast<long>(bytes.size());
  sent_ += bytes;
}

uint8_t ScriptedPlatform::PortIn(uint16_t address) {
  const int port = ComPortForAddress(address);
  if (port == 0 || port != openedPort_) return 0;  // no port has been opened there
  if (address == UartForComPort(port).modemStatus) return ModemStatus();
  portLog_.push_back("in " + Hex(address));
  return modemControl_;
}

void ScriptedPlatform::PortOut(uint16_t address, uint8_t value) {
  portLog_.push_back("out " + Hex(address) + " " + Hex(value));
  const int port = ComPortForAddress(address);
  if (port != 0 && port == openedPort_ && address == UartForComPort(port).modemControl) {
    modemControl_ = value;
  }
}

void ScriptedPlatform::WaitModemChange(double timeout) {
  const double next = NextEvent(false, false, true);
  const double limit = now_ + std::max(0.0, timeout);
  now_ = next >= 0 && next < limit ? next : limit;
}

void ScriptedPlatform::Report(std::string_view text) {
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    reports_.push_back(EscapeForReport(text.substr(start, end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

void ScriptedPlatform::Tone(double hz, double seconds) {
  tones_.push_back({hz, seconds});
  now_ += seconds;
}

}  // namespace cw
