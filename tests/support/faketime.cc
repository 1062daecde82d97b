#include "tests/support/faketime.h"

#include <unistd.h>

#include <stdexcept>

namespace cw::test {

std::string FaketimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1"}) {
    if (::access(path, R_OK) == 0) return path;
  }
  return "";
}

void AddFaketime(std::map<std::string, std::string>& env, const std::string& faketime) {
  const std::string library = FaketimeLibrary();
  if (library.empty()) throw std::runtime_error("libfaketime is not installed");
  env["LD_PRELOAD"] = library;
  env["FAKETIME"] = faketime;
  env["FAKETIME_NO_CACHE"] = std::string("1");  // assigning the literal trips g++ 12's -Wrestrict
  // The sanitizer runtime wants to come first; libfaketime only wraps clock calls. And the
  // sanitizer's allocator must not read the clock while it fills a size class: libfaketime's
  // first clock call looks up its symbols, which allocates, and the process deadlocks there
  // (whether it does depends on the order of a program's first allocations).
  std::string asan = "verify_asan_link_order=0:allocator_release_to_os_interval_ms=-1:";
  asan += env["ASAN_OPTIONS"];
  env["ASAN_OPTIONS"] = asan;
}

}  // namespace cw::test
