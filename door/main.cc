// cwright1, the door: started by the host game for a caller, it runs one visit and returns
// to the host with the caller still connected.
#include <cstdio>

#include "door/start_up.h"
#include "door/terminal/command_line.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  cw::PosixPlatform platform;
  const cw::DoorOutcome outcome = cw::RunDoor(platform, cw::JoinArguments(argc, argv));
  platform.Restore();  // the terminal first, so that the report is readable
  if (!outcome.report.empty()) std::fprintf(stderr, "%s\n", outcome.report.c_str());
  return outcome.status;
}
