/*
 * Looks for an executable of the given name in four subdirectories of CW_BINARY_DIR, in order; the
 * first match wins, none throws.
 */
#include "tests/support/built_program.h"

#include <unistd.h>

#include <stdexcept>

namespace cw::test {

std::string BuiltProgram(const std::string& name) {
  for (const char* dir : {"/door/", "/setup/", "/tools/", "/bench/"}) {
    const std::string path = std::string(CW_BINARY_DIR) + dir + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  throw std::runtime_error("program not built: " + name);
}

}  // namespace cw::test
