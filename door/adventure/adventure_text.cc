/*
 * Passes text to the terminal through its shared CurrentText, which a colour operation or SendText
 * then acts on, and takes replies back through the one InputLine, so a reply has to be tested
 * before the next read replaces it.
 */
#include "door/adventure/adventure_text.h"

#include "door/terminal/get_key.h"
#include "door/terminal/send_text.h"
#include "platform/basic_text.h"

namespace cw {

void Show(Adventure& a, ColourOperation colour, std::string_view text) {
  a.terminal.state.CurrentText = text;
  colour(a.terminal);
}

void ShowLine(Adventure& a, ColourOperation colour, std::string_view text) {
  Show(a, colour, text);
  EndLine(a);
}

void ShowLine(Adventure& a, std::string_view text) {
  a.terminal.state.CurrentText = text;
  SendText(a.terminal);
}

void EndLine(Adventure& a) {
  SendText(a.terminal);
}

void LeaveOpen(Adventure& a, std::string_view text) {
  a.terminal.state.CurrentText = text;
  // Set before the call, since SendText is handed only the terminal and can learn from its state
  // alone that the line stays open.
  a.terminal.state.StayOnLine = 1;
  SendText(a.terminal);
}

bool IsWizard(const Adventure& a) {
  return a.host.player.sex == 5;
}

const char* ByCaster(const Adventure& a, const char* witch, const char* wizard) {
  return IsWizard(a) ? wizard : witch;
}

std::string& Reply(Adventure& a) {
  return a.terminal.state.InputLine;
}

void ReadReply(Adventure& a) {
  GetKey(a.terminal);
  Reply(a) = UpperCase(Reply(a));
}

bool ReplyIsOneOf(Adventure& a, std::string_view letters) {
  const std::string& reply = Reply(a);
  // The size test guards reply[0] against an empty reply and turns down "SG", though both letters
  // are in the menu.
  return reply.size() == 1 && letters.find(reply[0]) != std::string_view::npos;
}

bool ReplyNeedsRetry(Adventure& a, std::string_view letters) {
  return !Reply(a).empty() && !ReplyIsOneOf(a, letters);
}

bool ReadYesNo(Adventure& a) {
  ReadReply(a);
  // False covers Y, N and Enter alone, so the caller still has to look at Reply.
  if (!ReplyNeedsRetry(a, "YN")) return false;
  ShowLine(a, "Try entering a Valid Letter {Y} or {N}..Press any Key");
  GetKey(a.terminal);
  return true;
}

}  // namespace cw
