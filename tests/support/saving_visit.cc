#include "tests/support/saving_visit.h"

#include <stdexcept>

#include "tests/support/built_program.h"

namespace cw::test {

namespace {

// The decimal number (with its sign) at the start of `text`.
std::optional<int> LeadingNumber(std::string_view text) {
  size_t digits = text.starts_with('-') ? 1 : 0;
  const size_t first = digits;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == first) return std::nullopt;
  return std::stoi(std::string(text.substr(0, digits)));
}

}  // namespace

std::vector<ScriptStep> SavingVisit(bool wizard) {
  return {{"  > ", "E"},  {"<More>", ""},
          {"<More>", ""}, {"<More>", ""},
          {"<More>", ""}, {"]: ", "S"},
          {"]o. ", "Y"},  {"<More>", ""},  // the potion
          {"<More>", ""},                  // the gain
          {"]: ", "N"},   {wizard ? "[No] " : "[N]o ", "N"},
          {"<More>", ""}};
}

std::optional<int> ShownStrength(std::string_view received) {
  constexpr std::string_view kMarker = "increased to ";
  const size_t at = received.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  return LeadingNumber(received.substr(at + kMarker.size()));
}

std::optional<int> ShownMinutes(std::string_view received) {
  // "Your choice, <name> [" and the minutes in grey.
  constexpr std::string_view kGreyMinutes = "[\x1b[0;37;40m";
  const size_t prompt = received.rfind("Your choice, ");
  if (prompt == std::string_view::npos) return std::nullopt;
  const size_t at = received.find(kGreyMinutes, prompt);
  if (at == std::string_view::npos) return std::nullopt;
  return LeadingNumber(received.substr(at + kGreyMinutes.size()));
}

std::string NewsEntry(const std::string& name) {
  return std::string(21, ' ') + "`0" + name + " `2entered `3Charmwright `2today.\r\n" +
         std::string(32, ' ') + "`2-`0=`2-`0=`2-`0=`2-\r\n";
}

std::vector<std::string> DoorArguments(const std::string& moduleDir, int node) {
  return {"/CP" + moduleDir.substr(0, moduleDir.size() - 1), "/N" + std::to_string(node)};
}

std::unique_ptr<ScriptedCaller> StartSavingVisit(const DoorStart& start) {
  const std::string door = BuiltProgram("cwright1");
  RunOptions run;
  run.args = DoorArguments(start.moduleDir, start.node);
  run.env = {{"CHARMWRIGHT_DRIVE_C", start.root}};
  run.cwd = start.root;
  run.faketime = start.faketime;
  run.errors = ErrorsTo::kCapture;
  if (start.trace) run = UnderStrace(run, door, *start.trace);
  return std::make_unique<ScriptedCaller>(
      std::make_unique<ProgramRun>(start.trace ? StraceProgram() : door, run),
      SavingVisit(start.wizard));
}

void CreateHostFiles(const std::string& root, const std::vector<std::string>& args) {
  RunOptions options;
  options.args = {"create"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = {{"CHARMWRIGHT_DRIVE_C", root}};
  options.errors = ErrorsTo::kCapture;
  ProgramRun cwhost(BuiltProgram("cwhost"), options);
  if (const int status = cwhost.Wait(); status != 0) {
    throw std::runtime_error("cwhost create failed with status " + std::to_string(status) + ": " +
                             cwhost.errorOutput());
  }
}

}  // namespace cw::test
