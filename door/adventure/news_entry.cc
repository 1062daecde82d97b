#include "door/adventure/news_entry.h"

#include "platform/basic_text.h"

namespace cw {

std::string NewsFileName(const Adventure& a) {
  return Trim(a.host.config.hostDir) + "LOGNOW.TXT";
}

std::string NewsName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return shown;
}

std::string NewsEntryText(std::string_view playerName) {
  // The name is shown without its own colour codes, so it always comes out in host colour 0.
  const std::string visited = std::string(21, ' ') + "`0" + NewsName(playerName) + " `2entered `3" +
                              kProductName + " `2today.";
  const std::string divider = std::string(32, ' ') + "`2-`0=`2-`0=`2-`0=`2-";
  return visited + "\r\n" + divider + "\r\n";
}

void NewsEntry(Adventure& a) {
  // Both lines in one append, so that another node's entry never comes between them.
  a.terminal.files.AppendFile(NewsFileName(a), NewsEntryText(a.host.PlayerName));
}

}  // namespace cw
