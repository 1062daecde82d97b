// What the fuzz targets share: the input as a file of a memory file system, and a check that
// stops the run when an invariant does not hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/scripted/memory_file_system.h"

namespace cw::fuzz {

inline void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A file system with drive C: at /c and the host directory /c/LORD/ with its module directory.
inline void MakeHost(MemoryFileSystem& files) {
  files.SetDrive('C', "/c");
  files.MakeDirectory("/c/LORD/IGM");
}

}  // namespace cw::fuzz
