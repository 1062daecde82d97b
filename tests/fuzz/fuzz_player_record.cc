// Reads a record of arbitrary bytes as PLAYER.DAT (the first input byte picks the record
// number, from -1 to 6) and writes it back.
#include <algorithm>

#include "door/hostdata/host_data.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "tests/fuzz/fuzz_check.h"

// Reads one record, writes it back unchanged and reads it again, checking the file's bytes around
// and inside the record between the two. AccessPlayerRecord takes 2 to read and 1 to write, and
// answers 30 when done.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cw;
  // Without a first byte there is no record number, and size - 1 would wrap.
  if (size == 0) return 0;
  MemoryFileSystem files;
  fuzz::MakeHost(files);
  const std::string content = fuzz::Bytes(data + 1, size - 1);
  files.PutFile("/c/LORD/PLAYER.DAT", content);
  HostData host;
  host.config.hostDir = FixedWidth("C:\\LORD\\", kNodeConfigDirWidth);
  host.drop.recordNumber = static_cast<int16_t>(data[0] % 8 - 1);

  const int16_t status = AccessPlayerRecord(files, host, 2);
  if (status != 30) {
    fuzz::Check(status == 32, "a read is done or outside the file");
    fuzz::Check(files.GetFile("/c/LORD/PLAYER.DAT") == content, "a failed read changes nothing");
    return 0;
  }
  fuzz::Check(host.PlayerName == Trim(host.PlayerName), "the shown name has no blanks around");
  // Copied because the last read fills host.player again.
  const PlayerRecord read = host.player;
  fuzz::Check(AccessPlayerRecord(files, host, 1) == 30, "the record read is written back");

  // Every byte outside the record stays; the record itself reads back the same.
  const std::string after = *files.GetFile("/c/LORD/PLAYER.DAT");
  // Records count from 1, so record 3 starts two lengths in. Status 30 must have ruled out 0 and
  // -1, which would wrap here.
  const size_t offset = static_cast<size_t>(host.drop.recordNumber - 1) * kPlayerRecordLength;
  fuzz::Check(after.size() == std::max(content.size(), offset + kPlayerRecordLength),
              "only a short last record grows the file");
  fuzz::Check(after.compare(0, offset, content, 0, offset) == 0, "records before stay");
  // A file ending inside the record has nothing after it, and substr would throw on the shorter
  // content.
  if (content.size() > offset + kPlayerRecordLength) {
    fuzz::Check(
        after.substr(offset + kPlayerRecordLength) == content.substr(offset + kPlayerRecordLength),
        "records after stay");
  }
  fuzz::Check(EncodePlayerRecord(read) == after.substr(offset, kPlayerRecordLength),
              "the record goes to its place");
  fuzz::Check(AccessPlayerRecord(files, host, 2) == 30 && host.player == read,
              "a record written reads back the same");
  return 0;
}
