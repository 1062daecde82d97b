// Shell commands for the documents' tests: a command's status and what it wrote.
#pragma once

#include <string>

namespace cw::test {

struct Output {
  int status;  // -1 when it did not exit by itself
  std::string out;
  std::string err;
};

// `arg` quoted for the shell, whatever it holds.
std::string ShellQuoted(const std::string& arg);

// Runs a shell command; its status, standard output and standard error.
Output Shell(const std::string& command);

}  // namespace cw::test
