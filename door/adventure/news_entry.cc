#include "door/adventure/news_entry.h"

#include "platform/basic_text.h"

namespace cw {

std::string NewsFileName(const Adventure& a) {
  return Trim(a.host.config.hostDir) + "LOGNOW.TXT";
}

void NewsEntry(Adventure& a) {
  // The name is shown without its own colour codes, so it always comes out in host colour 0.
  const std::string visited = std::string(21, ' ') + "`0" + a.host.PlayerName + " `2entered `3" +
                              kProductName + " `2today.";
  const std::string divider = std::string(32, ' ') + "`2-`0=`2-`0=`2-`0=`2-";
  a.terminal.platform.files().AppendFile(NewsFileName(a), visited + "\r\n" + divider + "\r\n");
}

}  // namespace cw
