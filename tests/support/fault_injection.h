// A program of the build run under strace: once to list the system calls it makes on a
// tree of files, and again with a fault injected into one of them (SIGKILL on entering the
// call, the call failing with an error, or a delay before it), as crash and fault tests do.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace cw::test {

// strace's path, or "" when it is not installed.
std::string StraceProgram();

// One system call of a trace.
struct TracedCall {
  std::string name;   // as strace names it: "openat", "pwrite64", "renameat2", ...
  int when = 0;       // strace's count of this call among the traced ones, from 1
  std::string paths;  // the files it works on ("a -> b" for a rename)
  bool changesFiles = false;
  bool failed = false;    // it returned an error in the traced run
  bool injected = false;  // strace injected a fault into it (or the process died in it)
  std::string line;       // the whole trace line
};

// What strace does at one call: `action` is what follows the call's name in
// -e inject=NAME:..., for example "signal=SIGKILL", "error=ENOSPC" or
// "delay_enter=1s:error=ENOSPC".
struct Fault {
  std::string call;
  int when = 1;  // the call's count among the traced calls of its name
  std::string action;
};

struct TraceOptions {
  std::string traceFile;
  // Only calls on these files and directories are traced and counted (strace -P); none
  // traces every call that takes a path or a descriptor.
  std::vector<std::string> paths;
  // Only these calls are traced; none traces them all. (strace's --seccomp-bpf would stop
  // the program at them alone, but then a signal is not injected.)
  std::vector<std::string> calls;
  std::optional<Fault> fault;
  // Variables for the traced program alone, not for strace (libfaketime, sanitizer options).
  std::map<std::string, std::string> tracedEnv;
};

// The arguments that run `program args` under strace (for ProgramRun, with StraceProgram()).
std::vector<std::string> StraceArguments(const TraceOptions& options, const std::string& program,
                                         const std::vector<std::string>& args);

// The calls of a trace, numbered per name as strace counts them for -e inject's when=;
// those that create, write, flush, rename, remove or change the mode of a file are marked.
std::vector<TracedCall> ReadTrace(const std::string& traceFile);

// Every path under `root` that the calls name.
std::set<std::string> PathsUnder(const std::vector<TracedCall>& calls, const std::string& root);

// `options` of a run of `program` turned into a run of strace (StraceProgram()) that runs it
// with `trace`: the arguments go behind strace's, and the clock of options.faketime and the
// sanitizer's options go to the traced program alone. LeakSanitizer is turned off there,
// since it cannot work under a tracer.
RunOptions UnderStrace(RunOptions options, const std::string& program, TraceOptions trace);

}  // namespace cw::test
