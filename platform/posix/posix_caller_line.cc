#include "platform/posix/posix_caller_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/posix/ending_signals.h"
#include "platform/posix/line_name.h"
#include "platform/posix/serial_device.h"
#include "platform/posix/stream_line.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

int64_t MonotonicMillis() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

PosixCallerLine::PosixCallerLine(Reporter* warnings) : warnings_(warnings) {}

PosixCallerLine::~PosixCallerLine() {
  Flush();
  RestoreSettings();
  // From here the line's own end gives the device back, not the signal handler.
  NoteDeviceHeld("", -1);
  NoteLineOpen(false);
}

std::string PosixCallerLine::DeviceName(int comPort) {
  return LineSettingFor(comPort);
}

void PosixCallerLine::Open(int comPort, int64_t speed) {
  const std::string port = "COM" + std::to_string(comPort);
  if (comPort < 1 || comPort > 4) throw RuntimeError(kDeviceUnavailable, port);
  name_ = LineSettingFor(comPort);
  const std::string subject = port + " (\"" + name_ + "\")";
  const std::optional<LineName> name = ParseLineName(name_);
  if (!name) {
    throw RuntimeError(kBadFileName, subject, "",
                       "not a device path, stdio, fd:N, telnet:stdio or telnet:fd:N");
  }
  if (name->kind == LineName::Kind::kDevice) {
    auto device = std::make_unique<SerialDevice>();
    device->Open(name->path, subject, speed);
    device_ = device.get();
    end_ = std::move(device);
  } else {
    auto stream = std::make_unique<StreamLine>();
    if (name->kind == LineName::Kind::kStdio) {
      stream->Open(STDIN_FILENO, STDOUT_FILENO, subject, speed);
    } else {
      stream->Open(name->fd, name->fd, subject, speed);
    }
    stream_ = stream.get();
    end_ = std::move(stream);
  }
  ioOpen_ = true;
  // What the ending signals hand back.
  NoteLineOpen(true);
  if (device_ != nullptr) {
    NoteDeviceHeld(device_->lockPath(), device_->terminal() ? device_->readFd() : -1);
    if (warnings_ != nullptr && !device_->warning().empty()) {
      warnings_->Report("cwright1: warning: " + device_->warning());
    }
  }
  if (stream_ != nullptr && stream_->savedSettings()) {
    NoteLineSettings(stream_->readFd(), &*stream_->savedSettings());
  }
  if (name->telnet) {
    // A client's Synch (IAC DM with the DM or the IAC sent as TCP urgent data) stays in the
    // stream, where it is taken out as the command it is; out of band, its other byte would
    // reach the caller's answer as a key or swallow the key after it. Not a socket: no
    // urgent data.
    const int inLine = 1;
    ::setsockopt(end_->readFd(), SOL_SOCKET, SO_OOBINLINE, &inLine, sizeof inLine);
    telnet_.emplace();
    WriteRaw(telnet_->Open());
    AwaitTerminalType();
  } else if (name->kind == LineName::Kind::kStdio && stream_->savedSettings()) {
    // The door runs on the caller's terminal itself: its TERM is the caller's.
    if (const char* term = std::getenv("TERM")) terminalType_ = term;
  }
}

void PosixCallerLine::AwaitTerminalType() {
  const int64_t end = MonotonicMillis() + kTerminalTypeWaitMillis;
  while (!telnet_->terminalTypeSettled() && !hungUp()) {
    const int64_t left = end - MonotonicMillis();
    if (left <= 0) return;
    pollfd p{end_->readFd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;  // SIGHUP is seen at the top
    if (ready <= 0) return;
    if (!(p.revents & POLLIN)) return;  // a hang-up: the first look at the carrier sees it
    char data[512];
    const ssize_t n = ::read(end_->readFd(), data, sizeof data);
    if (n <= 0) {
      if (n == 0 || errno == EIO || errno == ECONNRESET) hungUp_ = true;
      return;
    }
    Take(std::string_view(data, static_cast<size_t>(n)));
  }
}

std::string PosixCallerLine::TerminalType() {
  return telnet_ ? telnet_->terminalType() : terminalType_;
}

void PosixCallerLine::Take(std::string_view received) {
  if (!telnet_) {
    buffer_.append(received);
    return;
  }
  std::string replies;
  telnet_->Decode(received, buffer_, replies);
  if (!replies.empty()) {
    Flush();  // the answers follow what was sent before them
    WriteRaw(replies);
  }
}

void PosixCallerLine::Close() {
  Flush();
  ioOpen_ = false;
}

void PosixCallerLine::RestoreSettings() {
  if (stream_ != nullptr) stream_->RestoreSettings();
  NoteLineSettings(-1, nullptr);
}

bool PosixCallerLine::Is(int fd) const {
  return end_ != nullptr && end_->Is(fd);
}

int PosixCallerLine::inputFd() const {
  return ioOpen_ && !hungUp() ? end_->readFd() : -1;
}

bool PosixCallerLine::FillBuffer() {
  if (bufferAt_ < buffer_.size()) return true;
  if (!ioOpen_ || hungUp()) return false;
  buffer_.clear();
  bufferAt_ = 0;
  char data[512];
  const ssize_t n = end_->ReadSome(data, sizeof data);
  if (n > 0) {
    // Bytes from the caller: the line is there now, as good as a look at it.
    lookedAtLine_ = MonotonicMillis();
    Take(std::string_view(data, static_cast<size_t>(n)));
    return Buffered();
  }
  if (n == 0 || errno == EIO || errno == ECONNRESET) {
    hungUp_ = true;  // end of input is the caller gone
  }
  return false;
}

void PosixCallerLine::NoteLineUp() {
  lookedAtLine_ = MonotonicMillis();
}

bool PosixCallerLine::ByteWaiting() {
  // Keys typed ahead are taken before what was gathered goes out, so that an echo goes with
  // the output that follows it; the output goes before the line is asked for more. Output
  // that goes now is not yet answered: rather than read at once (which finds nothing but
  // what was typed ahead, and costs a call for every prompt and every echo of a caller who
  // types at a person's pace), the door waits, and its wait wakes at once for a key typed
  // ahead.
  if (Buffered()) return true;
  if (!pending_.empty()) {
    Flush();
    return false;
  }
  return FillBuffer();
}

uint8_t PosixCallerLine::ReadByte() {
  if (!FillBuffer()) return 0;
  return static_cast<uint8_t>(buffer_[bufferAt_++]);
}

void PosixCallerLine::Write(std::string_view bytes) {
  if (!ioOpen_ || hungUp()) return;
  if (telnet_) {
    pending_ += telnet_->Encode(bytes);
  } else {
    pending_ += bytes;
  }
  if (pending_.size() >= kOutputBatch) Flush();
}

void PosixCallerLine::Flush() {
  if (pending_.empty()) return;
  lookedAtLine_ = -1;
  std::string out;
  out.swap(pending_);
  WriteRaw(out);
  // The buffer keeps its room for the next screen, rather than growing again from nothing.
  if (pending_.empty()) {
    out.clear();
    pending_.swap(out);
  }
}

void PosixCallerLine::WriteRaw(std::string_view bytes) {
  int64_t lastProgress = MonotonicMillis();
  auto left = [&] {
    return outputDeadlineMillis_ - static_cast<int>(MonotonicMillis() - lastProgress);
  };
  while (ioOpen_ && !hungUp() && !bytes.empty()) {
    if (end_->writesWhenReady() && !WaitForRoom(left())) return;
    const ssize_t n = end_->WriteSome(bytes);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      lastProgress = MonotonicMillis();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      // No room: wait for it, at most until the deadline; a hang-up ends the wait too.
      WaitForRoom(left());
      continue;
    }
    if (end_->hasModemLines() && errno == EIO) {
      pollfd p{end_->outputFd(), POLLOUT, 0};
      ::poll(&p, 1, 0);
      if (!(p.revents & POLLHUP)) throw RuntimeError(kDeviceIoError, name_);
    }
    hungUp_ = true;  // EPIPE, ECONNRESET, EIO: the caller is gone
  }
}

bool PosixCallerLine::WaitForRoom(int millis) {
  const int out = end_->outputFd();
  const int in = end_->readFd();
  const int64_t end = MonotonicMillis() + (millis > 0 ? millis : 0);
  for (;;) {
    if (hungUp()) return false;
    const int64_t left = end - MonotonicMillis();
    pollfd p[2] = {{out, POLLOUT, 0}, {in, 0, 0}};
    const int ready = ::poll(p, in == out ? 1 : 2, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0) {
      if (errno == EINTR) continue;  // a resize, or SIGHUP (seen at the top)
      hungUp_ = true;
      return false;
    }
    if (ready == 0) {
      hungUp_ = true;  // no progress within the deadline: the caller is not reading
      return false;
    }
    for (const pollfd& entry : p) {
      if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        hungUp_ = true;
        return false;
      }
    }
    if (p[0].revents & POLLOUT) return true;
  }
}

void PosixCallerLine::CheckHangUp() {
  if (hungUp_ || end_ == nullptr) return;
  const int64_t now = MonotonicMillis();
  if (lookedAtLine_ >= 0 && now - lookedAtLine_ < kLookAgainMillis) return;
  lookedAtLine_ = now;
  const int in = end_->readFd();
  const int out = end_->outputFd();
  pollfd p[2] = {{in, POLLRDHUP, 0}, {out, 0, 0}};
  if (::poll(p, in == out ? 1 : 2, 0) > 0) {
    for (const pollfd& entry : p) {
      if (entry.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) hungUp_ = true;
    }
  }
}

bool PosixCallerLine::Carrier() {
  if (end_ == nullptr || hungUp()) return false;  // a hang-up seen, a stalled output, SIGHUP
  if (end_->hasModemLines()) {
    const std::optional<ModemStatus> status = end_->ReadStatus();
    return status && status->carrier;
  }
  // Without modem lines: carrier while the line is there.
  if (ioOpen_) CheckHangUp();
  return !hungUp();
}

bool PosixCallerLine::ClearToSend() {
  if (end_ == nullptr) return false;
  if (hungUp() || !end_->hasModemLines()) return true;
  const std::optional<ModemStatus> status = end_->ReadStatus();
  return status && status->clearToSend;
}

ModemControl PosixCallerLine::ReadModemControl() {
  if (end_ == nullptr) return {};
  // Without modem lines DTR and RTS count as raised.
  if (!end_->hasModemLines()) return {true, true};
  return end_->ReadControl();
}

void PosixCallerLine::WriteModemControl(ModemControl lines) {
  // Raising DTR does nothing without modem lines.
  if (end_ != nullptr && end_->hasModemLines()) end_->WriteControl(lines);
}

void PosixCallerLine::WaitModemChange(double timeout) {
  Flush();
  if (end_ == nullptr || hungUp() || timeout <= 0) return;
  end_->WaitModemChange(timeout);
}

}  // namespace cw
