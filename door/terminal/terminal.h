// The door's terminal layer: start-up's run-wide values, output to the local screen and the
// caller, the serial port and carrier, line input, the time limit and status bar, and the
// error trap. Its state is one plain struct; every operation takes the Terminal, which pairs
// that state with the platform seams the door works through.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/caller_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace cw {

// The sixteen colour operations, in the order of ColourTable.
enum ColourIndex : int {
  kBlinkBlue,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kGrey,
  kBrightBlue,
  kBrightGreen,
  kBrightCyan,
  kBrightRed,
  kBrightMagenta,
  kYellow,
  kWhite,
  kBlack,
  kColourCount
};

struct TerminalState {
  // --- Start-up's run-wide values ---
  int16_t NodeNumber = 0;
  std::string ModulePath;
  std::string ConfigFileName;
  int16_t LocalMode = 0;    // no remote side at all
  int16_t LocalNode = 0;    // the drop file names port 0
  int32_t EndTime = 0;      // seconds on the TimeOfDay scale at which the caller's time is up
  bool EndTimeSet = false;  // the time checks wait until start-up has computed EndTime
  int64_t FirstDay = -1;    // the calendar day TimeOfDay counts from (see TimeOfDay)
  int FirstUtcOffset = 0;   // and the zone's offset from UTC then

  // --- Output ---
  std::string CurrentText;
  int16_t StayOnLine = 0;
  std::array<std::string, kColourCount> ColourTable{};

  // --- The serial port ---
  std::string ComPortName;
  std::string PortSpeed;
  std::string PortDevice;  // the device string, "COM2:2400,N,8,1,CS,DS,CD,DT"
  uint16_t ModemControlPort = 0;
  uint16_t ModemStatusPort = 0;
  bool PortOpened = false;  // the caller's line is open; nothing is sent or read otherwise
  int16_t InErrorTrap = 0;

  // --- Input ---
  std::string InputLine;
  std::string TypeAhead;
  int32_t InputDeadline = 0;

  // --- Status bar and time limit ---
  std::string ShownMinutes;
  int16_t WarnedMinutes = 0;
  std::string ProgramTitle;
  // What the bar shows, handed in by start-up from the player record and the drop file.
  std::string PlayerName;
  int16_t PlayerLevel = 0;
  std::string UserFirstName;
  std::string UserLastName;

  // --- Error trap and the texts that name the program ---
  int32_t ErrorLine = 0;
  bool ErrorTrapArmed = false;
  // Whether the trap's DOOR.ERR line was written, and why not when it was not, for the
  // system operator's report.
  bool ErrorLogged = false;
  std::string ErrorLogFailure;
  std::string ProductName;
  std::string VersionText;
};

struct Terminal {
  Clock& clock;
  Console& console;
  CallerLine& line;
  FileSystem& files;
  TerminalState state;
};

}  // namespace cw
