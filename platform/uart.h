// The 8250-family UART registers of COM1-COM4 that the door reads and writes. On Linux they
// are reached through the serial driver's modem-control calls; the addresses identify the
// port.
#pragma once

#include <cstdint>

namespace cw {

struct UartPorts {
  uint16_t modemControl = 0;  // base + 4
  uint16_t modemStatus = 0;   // base + 6
};

// The registers of COM1-COM4; both 0 for any other port number.
constexpr UartPorts UartForComPort(int comPort) {
  switch (comPort) {
    case 1:
      return {0x3FC, 0x3FE};
    case 2:
      return {0x2FC, 0x2FE};
    case 3:
      return {0x3EC, 0x3EE};
    case 4:
      return {0x2EC, 0x2EE};
    default:
      return {};
  }
}

// The COM port (1-4) whose register lives at `address`, or 0.
constexpr int ComPortForAddress(uint16_t address) {
  for (int port = 1; port <= 4; ++port) {
    if (UartForComPort(port).modemControl == address || UartForComPort(port).modemStatus == address)
      return port;
  }
  return 0;
}

// Modem status register bits.
constexpr uint8_t kStatusCts = 16;
constexpr uint8_t kStatusDcd = 128;
// Modem control register bits.
constexpr uint8_t kControlDtr = 1;
constexpr uint8_t kControlRts = 2;

}  // namespace cw
