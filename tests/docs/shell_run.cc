/*
 * Runs a command through popen and reads its standard output from the pipe; standard error goes to
 * a file in a temporary directory, read back after pclose has waited for the command.
 */
#include "tests/docs/shell_run.h"

#include <sys/wait.h>

#include <cstdio>

#include "tests/support/temp_dir.h"

namespace cw::test {

std::string ShellQuoted(const std::string& arg) {
  std::string quoted = "'";
  // A quote inside closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Output Shell(const std::string& command) {
  TempDir dir;
  const std::string err = dir / "err";
  FILE* pipe = ::popen((command + " 2>" + ShellQuoted(err)).c_str(), "r");
  Output result{-1, "", ""};
  char buffer[4096];
  for (size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, n);
  const int status = pipe != nullptr ? ::pclose(pipe) : -1;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadHostFile(err);
  return result;
}

}  // namespace cw::test
