// Running a module's program as a host game runs it: on the caller's line and in the
// environment and directory as they are, waiting for it to end. Linux process calls, used by
// cwhost only.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace cw {

// A program that could not be started: `status` is 127 when it does not exist and 126 when
// it exists but cannot be run (the shell's numbers for the two).
struct ChildProgramError : std::runtime_error {
  ChildProgramError(int exitStatus, const std::string& message)
      : std::runtime_error(message), status(exitStatus) {}
  int status;
};

// The program called `name` in the directory that this program was started from (the
// installed cwright1 beside the installed cwhost).
std::string ProgramBesideThisOne(const std::string& name);

// Runs `path` with `args` and waits for it to end. It inherits every open descriptor (the
// caller's line on standard input and output, or on a descriptor a launcher passed), the
// environment and the current directory. SIGHUP, SIGINT, SIGQUIT and SIGTERM that reach this
// program meanwhile are passed on to it, so that it ends its own way and this program can
// still report. Returns its exit status, or 128 + the number of the signal that ended it.
int RunChildProgram(const std::string& path, const std::vector<std::string>& args);

}  // namespace cw
