/*
 * Builds and takes apart the messages of the watch's byte stream. A reader appends what arrives to
 * its own buffer, asks WatchMessageTooLong first, then calls TakeWatchMessage until it returns
 * nothing. No state is kept here between calls.
 */
#include "platform/posix/watch_protocol.h"

namespace cw {

std::string WatchSocketName(int node) {
  return "W" + std::to_string(node);
}

std::string WatchPacket(WatchMessage type, std::string_view body) {
  std::string packet(1, static_cast<char>(type));
  const auto length = static_cast<uint32_t>(body.size());
  // A body of 300 bytes (0x12C) gives the length bytes 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) packet += static_cast<char>((length >> shift) & 0xFF);
  packet.append(body);
  return packet;
}

std::string WatchSizePacket(int rows, int cols) {
  std::string body;
  for (const int value : {rows, cols}) {
    body += static_cast<char>(value & 0xFF);
    body += static_cast<char>((value >> 8) & 0xFF);
  }
  return WatchPacket(WatchMessage::kSize, body);
}

namespace {

// Both callers make sure of five bytes first. Without the cast to uint8_t, a byte from 0x80 up
// could be sign-extended over the higher ones.
uint32_t LengthOf(const std::string& received) {
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) {
    length |= static_cast<uint32_t>(static_cast<uint8_t>(received[1 + i])) << (8 * i);
  }
  return length;
}

}  // namespace

bool WatchMessageTooLong(const std::string& received) {
  return received.size() >= 5 && LengthOf(received) > kMostWatchBody;
}

std::optional<WatchParsed> TakeWatchMessage(std::string& received) {
  if (received.size() < 5) return std::nullopt;
  const uint32_t length = LengthOf(received);
  if (received.size() < 5 + static_cast<size_t>(length)) return std::nullopt;
  WatchParsed parsed{static_cast<WatchMessage>(received[0]), received.substr(5, length)};
  received.erase(0, 5 + static_cast<size_t>(length));
  return parsed;
}

}  // namespace cw
