/*
 * Builds a node's host directory by running cwhost, starts cwright1 on it, and reads the resulting
 * files back for comparison. A HostNode has to exist before a DoorVisit, because the visit takes
 * its drive C: and working directory from the node's root. The reading methods open the files
 * afresh on each call, so what they return reflects the disk at that moment, and a result taken
 * before a visit can be compared with one taken after.
 */
#include "tests/e2e/door_session.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace cw::test {

namespace {

// The door's line: the caller's keys go there, unless the door runs on its local console.
RunOptions DoorRunOptions(const HostNode& node, const DoorOptions& options) {
  RunOptions run;
  // Explicit arguments replace the whole default command line, so options.node then has no effect.
  run.args = options.args.empty()
                 ? std::vector<std::string>{"/CPC:\\LORD\\IGM", "/N" + std::to_string(options.node)}
                 : options.args;
  run.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}};
  if (!options.term.empty()) run.env["TERM"] = options.term;
  if (!options.tz.empty()) run.env["TZ"] = options.tz;
  run.cwd = node.root();
  run.faketime = options.clock;
  run.errors = options.errors;
  run.user = options.user;
  switch (options.line) {
    case CallerLine::kCom1:
      break;
    case CallerLine::kStdio:
      run.line = LineOn::kStdio;
      break;
    case CallerLine::kFd3:
      run.line = LineOn::kFd3;
      break;
    case CallerLine::kLocalConsole:
      run.console = TerminalStart::kCooked;
      break;
  }
  // A terminal lent as the line starts cooked, as a BBS's would, so that a test can tell
  // whether the door gives it back as it found it.
  if (run.line != LineOn::kDevicePath) run.lineStart = TerminalStart::kCooked;
  return run;
}

// Handed to VisitPlayerFields, which calls it by these method names and parameter orders; the
// unnamed size_t parameters are accepted but not printed.
struct FieldLister {
  std::ostringstream out;
  void Text(const char* name, size_t, size_t, const std::string& text) {
    out << name << " = \"" << Printable(text) << "\"\n";
  }
  void Int16(const char* name, size_t, int16_t value) { out << name << " = " << value << "\n"; }
  void Int32(const char* name, size_t, int32_t value) { out << name << " = " << value << "\n"; }
  // Widened to int because a stream prints a uint8_t as a character: 65 would come out as "A".
  void Byte(const char* name, size_t, uint8_t value) { out << name << " = " << int{value} << "\n"; }
};

}  // namespace

HostNode::HostNode(const std::vector<std::string>& args) {
  Create(args);
}

void HostNode::Create(const std::vector<std::string>& args) {
  RunOptions options;
  options.args = {"create", "--com", "1"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = {{"CHARMWRIGHT_DRIVE_C", dir_.path()}};
  options.errors = ErrorsTo::kCapture;
  ProgramRun cwhost(BuiltProgram("cwhost"), options);
  // Throwing, unlike a test expectation, also works from the constructor and stops the test before
  // it uses a half-made node.
  if (const int status = cwhost.Wait(); status != 0) {
    throw std::runtime_error("cwhost create failed with status " + std::to_string(status) + ": " +
                             cwhost.errorOutput());
  }
}

std::map<std::string, std::string> HostNode::Files() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
    // Directories and dangling symbolic links are left out, so an added empty directory doesn't
    // show in a comparison. Links to directories are not descended into.
    if (!entry.is_regular_file()) continue;
    files[std::filesystem::relative(entry.path(), dir_.path()).string()] =
        ReadHostFile(entry.path().string());
  }
  return files;
}

PlayerRecord HostNode::Player(int number) const {
  const std::string file = Read("PLAYER.DAT");
  // Records lie end to end: number 2 starts at one record length, and the file must then hold at
  // least two.
  const size_t offset = static_cast<size_t>(number - 1) * kPlayerRecordLength;
  if (file.size() < offset + kPlayerRecordLength)
    throw std::runtime_error("PLAYER.DAT has no such record");
  return DecodePlayerRecord(std::string_view(file).substr(offset, kPlayerRecordLength));
}

std::vector<std::string> HostNode::DropLines() const {
  std::vector<std::string> lines;
  const std::string content = Read("INFO.1");
  for (size_t start = 0; start < content.size();) {
    const size_t end = content.find("\r\n", start);
    if (end == std::string::npos) {
      // An unterminated tail is marked, so "A\r\nB" gives "A" and "B<no CR LF>", while "A\r\n"
      // gives just "A".
      lines.push_back(content.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

DoorVisit::DoorVisit(const HostNode& node, DoorOptions options)
    : Caller(std::make_unique<ProgramRun>(BuiltProgram("cwright1"), DoorRunOptions(node, options)),
             options.line == CallerLine::kLocalConsole ? Sees::kConsole : Sees::kLine, "the door") {
}

std::string Describe(const PlayerRecord& record) {
  FieldLister lister;
  VisitPlayerFields(record, lister);
  return lister.out.str();
}

}  // namespace cw::test
