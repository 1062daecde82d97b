// Reads arbitrary bytes as INFO.1, and rewrites what it read.
#include "door/hostdata/host_data.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "tests/fuzz/fuzz_check.h"

// Drives AccessDropFile through a read, a rewrite and a second read over one memory host; its
// third argument is 0 to read and 1 to rewrite. Only the first read may throw, and only for input
// that ends too soon.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cw;
  MemoryFileSystem files;
  fuzz::MakeHost(files);
  const std::string content = fuzz::Bytes(data, size);
  files.PutFile("/c/LORD/INFO.1", content);
  HostData host;
  host.config.hostDir = FixedWidth("C:\\LORD\\", kNodeConfigDirWidth);
  try {
    AccessDropFile(files, host, 0, 1, 0);
  } catch (const RuntimeError& e) {
    fuzz::Check(e.number() == kInputPastEnd, "only too few lines fail the read");
    // This holds one way only: a short file that does read goes on to the rewrite.
    fuzz::Check(SplitLines(content).size() < kDropFileLines, "14 lines always read");
    return 0;
  }
  const DropInfo read = host.drop;
  fuzz::Check(
      read.userFirstName.size() == kDropNameWidth && read.userLastName.size() == kDropNameWidth,
      "names are held at 30 characters");

  const auto minutes = static_cast<int16_t>(read.minutesLeft / 2);
  AccessDropFile(files, host, 1, 1, minutes);
  const std::optional<std::string> rewritten = files.GetFile("/c/LORD/INFO.1");
  fuzz::Check(rewritten.has_value() && !files.HasFile("/c/LORD/INFO$$$$.1"),
              "the rewrite replaces the drop file");
  // Built from the input, not the parsed fields, so a line altered in copying is caught; lines
  // past the 14th are dropped.
  std::vector<std::string> expected = SplitLines(content);
  expected.resize(kDropFileLines);
  expected[3] = read.fairy ? "FAIRY YES" : "FAIRY NO";
  expected[4] = NumberText(minutes);
  fuzz::Check(SplitLines(*rewritten) == expected, "14 lines copied, lines 4 and 5 replaced");

  AccessDropFile(files, host, 0, 1, 0);
  DropInfo again = read;
  again.minutesLeft = minutes;
  fuzz::Check(host.drop == again, "the rewritten file reads back as written");
  return 0;
}
