// Reads arbitrary bytes as IGM1.DAT, then uses the directories as the door does.
#include "door/hostdata/host_data.h"
#include "platform/runtime_error.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cw;
  MemoryFileSystem files;
  fuzz::MakeHost(files);
  files.PutFile("/c/LORD/IGM/IGM1.DAT", fuzz::Bytes(data, size));
  HostData host;
  try {
    ReadNodeConfig(files, host.config, "C:\\LORD\\IGM\\IGM1.DAT");
  } catch (const RuntimeError& e) {
    fuzz::Check(e.number() == kInputPastEnd, "only too few lines fail the read");
    return 0;
  }
  for (const std::string* dir : {&host.config.hostDir, &host.config.moduleDir}) {
    fuzz::Check(dir->size() == kNodeConfigDirWidth, "directories are held at 31 characters");
    fuzz::Check(NormaliseConfigDir(*dir) == *dir, "a normalised directory stays as it is");
  }
  // Whatever the directory holds, the files named from it fail only as files do.
  try {
    AccessDropFile(files, host, 0, 1, 0);
  } catch (const RuntimeError&) {
  }
  try {
    AccessPlayerRecord(files, host, 2);
  } catch (const RuntimeError&) {
  }
  return 0;
}
