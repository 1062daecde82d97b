// What the door and `cwhost watch` say to each other over the watch's Unix socket: where it
// lives, and its messages. The socket of node N of a board is CWRIGHT.W/W<N> in the host
// directory (the directory of the board's lock file), a directory only the door's user (and
// root) may enter, so that two boards never see each other's nodes and nobody else reaches
// them.
//
// Each message is one type byte, a length in four bytes (least significant first) and that
// many bytes:
//   watcher to door: 'S' the watcher's terminal size (rows, then columns, two bytes each);
//                    'K' one key as the local keyboard gives it (a character, or byte 0 and a
//                    scan code)
//   door to watcher: 'F' bytes to write on the terminal (a frame of the local screen);
//                    'E' the visit ended: the door's exit status (one byte);
//                    'N' the door refuses the watcher: why, as text
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

inline constexpr std::string_view kWatchDirectory = "CWRIGHT.W";

// The socket's name within the watch directory for node `node`.
std::string WatchSocketName(int node);

enum class WatchMessage : char {
  kSize = 'S',
  kKey = 'K',
  kFrame = 'F',
  kEnd = 'E',
  kRefused = 'N',
};

// The bytes of a message.
std::string WatchPacket(WatchMessage type, std::string_view body);
std::string WatchSizePacket(int rows, int cols);

// Takes the first whole message off the front of `received`; nothing while it is incomplete.
struct WatchParsed {
  WatchMessage type;
  std::string body;
};
std::optional<WatchParsed> TakeWatchMessage(std::string& received);
// Whether the message at the front of `received` is longer than either side accepts: the
// stream is then broken.
bool WatchMessageTooLong(const std::string& received);

// The largest message either side accepts: a frame of the whole screen is far smaller.
inline constexpr size_t kMostWatchBody = 1 << 20;

}  // namespace cw
