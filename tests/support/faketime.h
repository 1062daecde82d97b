// libfaketime, which fakes (and can speed up) the clock and the blocking waits of a whole
// unmodified process.
#pragma once

#include <map>
#include <string>

namespace cw::test {

// libfaketime's preload library, or "" when it is not installed.
std::string FaketimeLibrary();

// Adds to `env` what runs a program under libfaketime with FAKETIME=`faketime`
// ("@2026-12-22 12:00:00 x10", "2026-12-22 12:00:08"). Throws when libfaketime is missing.
void AddFaketime(std::map<std::string, std::string>& env, const std::string& faketime);

}  // namespace cw::test
