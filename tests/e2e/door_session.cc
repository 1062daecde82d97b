#include "tests/e2e/door_session.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace cw::test {

namespace {

// The door's line: the caller's keys go there, unless the door runs on its local console.
RunOptions DoorRunOptions(const HostNode& node, const DoorOptions& options) {
  RunOptions run;
  run.args = options.args.empty()
                 ? std::vector<std::string>{"/CPC:\\LORD\\IGM", "/N" + std::to_string(options.node)}
                 : options.args;
  run.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}};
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

struct FieldLister {
  std::ostringstream out;
  void Text(const char* name, size_t, size_t, const std::string& text) {
    out << name << " = \"" << Printable(text) << "\"\n";
  }
  void Int16(const char* name, size_t, int16_t value) { out << name << " = " << value << "\n"; }
  void Int32(const char* name, size_t, int32_t value) { out << name << " = " << value << "\n"; }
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
  if (const int status = cwhost.Wait(); status != 0) {
    throw std::runtime_error("cwhost create failed with status " + std::to_string(status) + ": " +
                             cwhost.errorOutput());
  }
}

std::map<std::string, std::string> HostNode::Files() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
    if (!entry.is_regular_file()) continue;
    files[std::filesystem::relative(entry.path(), dir_.path()).string()] =
        ReadHostFile(entry.path().string());
  }
  return files;
}

PlayerRecord HostNode::Player(int number) const {
  const std::string file = Read("PLAYER.DAT");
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
      lines.push_back(content.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

DoorVisit::DoorVisit(const HostNode& node, DoorOptions options)
    : console_(options.line == CallerLine::kLocalConsole),
      run_(std::make_unique<ProgramRun>(BuiltProgram("cwright1"), DoorRunOptions(node, options))) {}

::testing::AssertionResult DoorVisit::Await(std::string_view text, double seconds) {
  const bool arrived = console_ ? run_->WaitForConsole(text, seconds, seen_)
                                : run_->WaitForLine(text, seconds, seen_);
  const std::string& received = Received();
  if (!arrived) {
    return ::testing::AssertionFailure()
           << "\"" << Printable(text) << "\" did not arrive; after what was awaited last came \""
           << Printable(received.substr(std::min(seen_, received.size()))) << "\""
           << (run_->Running() ? "" : " and the door ended");
  }
  seen_ = received.find(text, seen_) + text.size();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult DoorVisit::Answer(std::string_view prompt, std::string_view reply) {
  auto arrived = Await(prompt);
  if (arrived) Type(std::string(reply) + "\r");
  return arrived;
}

void DoorVisit::Type(std::string_view keys) {
  if (console_) {
    run_->SendConsole(keys);
  } else {
    run_->SendLine(keys);
  }
}

const std::string& DoorVisit::Received() {
  return console_ ? run_->consoleOutput() : run_->lineOutput();
}

std::string DoorVisit::Unread() {
  const std::string& received = Received();
  return received.substr(std::min(seen_, received.size()));
}

int DoorVisit::End(double seconds) {
  return run_->Wait(seconds);
}

::testing::AssertionResult WalkToCottage(DoorVisit& visit) {
  if (auto menu = visit.Answer("  > ", "E"); !menu) return menu;
  for (int screen = 1; screen <= 4; ++screen) {
    if (auto more = visit.Answer("<More>", ""); !more)
      return more << " (forest screen " << screen << ")";
  }
  return visit.Await("]: ");
}

::testing::AssertionResult CastStrengthSpell(DoorVisit& visit) {
  visit.Type("S\r");
  if (auto offer = visit.Answer("]o. ", "Y"); !offer) return offer;
  for (const char* what : {"the potion", "the gain"}) {
    if (auto more = visit.Answer("<More>", ""); !more) return more << " (" << what << ")";
  }
  return visit.Await("]: ");
}

::testing::AssertionResult PlayDecliningVisit(DoorVisit& visit) {
  if (auto walked = WalkToCottage(visit); !walked) return walked;
  if (auto cast = CastStrengthSpell(visit); !cast) return cast;
  visit.Type("N\r");
  if (auto asked = visit.Answer("[N]o ", "N"); !asked) return asked;
  if (auto more = visit.Answer("<More>", ""); !more) return more;
  if (const int status = visit.End(); status != 0) {
    return ::testing::AssertionFailure()
           << "the visit ended with status " << status << ": " << visit.run().errorOutput();
  }
  return ::testing::AssertionSuccess();
}

std::optional<long> NumberAfter(std::string_view text, std::string_view marker) {
  const size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  size_t i = at + marker.size();
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

std::string MaskMinutes(std::string text) {
  const std::string before = " [" + ansi::kGrey;
  for (size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + 1)) {
    const size_t digits = at + before.size();
    const size_t end = text.find_first_not_of("-0123456789", digits);
    text.replace(digits, (end == std::string::npos ? text.size() : end) - digits, "#");
  }
  return text;
}

::testing::AssertionResult OnlyColourSequences(std::string_view text) {
  using namespace ansi;
  const std::string* const colours[] = {&kBlinkBlue,     &kBlue,        &kGreen,      &kCyan,
                                        &kRed,           &kMagenta,     &kBrown,      &kGrey,
                                        &kBrightBlue,    &kBrightGreen, &kBrightCyan, &kBrightRed,
                                        &kBrightMagenta, &kYellow,      &kWhite,      &kBlack};
  for (size_t at = text.find('\x1b'); at != std::string_view::npos;
       at = text.find('\x1b', at + 1)) {
    bool known = false;
    for (const std::string* colour : colours) known = known || text.substr(at).starts_with(*colour);
    if (!known) {
      return ::testing::AssertionFailure() << "an unknown sequence at byte " << at << ": \""
                                           << Printable(text.substr(at, 12)) << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

std::string Printable(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n";  // a real line break too, so that a comparison shows a diff by lines
    } else if (c == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7f) {
      out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string Describe(const PlayerRecord& record) {
  FieldLister lister;
  VisitPlayerFields(record, lister);
  return lister.out.str();
}

}  // namespace cw::test
