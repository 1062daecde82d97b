// An adventure on the scripted platform: a caller on COM1 with 30 minutes left at noon, the
// host directory C:\LORD\ (the memory tree's /LORD/) holding the player as record 2 of
// PLAYER.DAT and the drop file INFO.1 of node 1, and helpers to run a visit to its end. What
// the caller is sent is compared with the adventure's texts (tests/support/adventure_texts.h),
// which the end-to-end tests compare with what a real caller receives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "door/adventure/adventure.h"
#include "door/hostdata/player_record.h"
#include "door/terminal/status_line.h"
#include "door/terminal/time_limit.h"
#include "platform/basic_text.h"
#include "tests/door/terminal/terminal_fixture.h"
#include "tests/support/adventure_texts.h"

namespace cw::test {

inline constexpr char kPlayerFile[] = "/LORD/PLAYER.DAT";
inline constexpr char kDropFile[] = "/LORD/INFO.1";
inline constexpr char kNewsFile[] = "/LORD/LOGNOW.TXT";

inline std::string DropFileText() {
  return "1\r\n3\r\nNO\r\nFairy yes\r\n45\r\nline 6\r\nRobin\r\nHood\r\n1\r\n2400\r\n0\r\n"
         "line 12\r\nline 13\r\nline 14\r\n";
}

class AdventureTest : public TerminalTest {
 protected:
  AdventureTest() {
    host.config.hostDir = FixedWidth("C:\\LORD\\", 31);
    host.config.moduleDir = FixedWidth("C:\\LORD\\IGM\\", 31);
    host.drop.recordNumber = 2;
    host.drop.ansiEnabled = true;
    host.drop.fairy = true;
    host.drop.minutesLeft = 45;
    host.drop.userFirstName = FixedWidth("Robin", 30);
    host.drop.userLastName = FixedWidth("Hood", 30);
    host.drop.comPort = 1;
    host.drop.baudRate = 2400;
    PlayerRecord& p = host.player;
    p.name = FixedWidth("`2Sir `0Bob", 20);
    p.hitPoints = 20;
    p.hitPointsMax = 25;
    p.weapon = FixedWidth("Short Sword", 20);
    p.forestFights = 15;
    p.humanFights = 3;
    p.gold = 500;
    p.bankGold = 1000;
    p.defense = 5;
    p.strength = 30;
    p.charm = 10;
    p.level = 1;
    p.armour = FixedWidth("Leather", 20);
    p.gems = 2;
    p.experience = 120;
    p.sex = 0;
    p.timesLaid = 1;
    p.horse = 1;
    p.children = 0;
    host.PlayerName = "Sir Bob";

    PlayerRecord neighbour;
    neighbour.name = FixedWidth("Neighbour", 20);
    platform.memory().PutFile(kPlayerFile, EncodePlayerRecord(neighbour) + EncodePlayerRecord(p));
    platform.memory().PutFile(kDropFile, DropFileText());

    TerminalState& s = t.state;
    s.NodeNumber = 1;
    s.PlayerName = host.PlayerName;
    s.PlayerLevel = p.level;
    s.UserFirstName = host.drop.userFirstName;
    s.UserLastName = host.drop.userLastName;
    Connect(true);
  }

  // (Re)opens the caller's line with the ANSI or the plain colour table, 30 minutes left.
  void Connect(bool ansi) {
    host.drop.ansiEnabled = ansi;
    ConnectCaller(ansi);
    TimeLeft(30 * 60);
    t.state.ShownMinutes = MinutesLeftText(t);
    platform.screen().SetWindow(1, 23);
  }

  // The caller types these bytes, at once or from `after` seconds on the script's clock.
  void Type(std::string_view bytes, double after = -1) { platform.QueueLineBytes(bytes, after); }

  // Runs an operation that must end the program, and expects the way out.
  void RunExpecting(ExitRow row, const std::function<void()>& operation) {
    const auto end = RunToEnd(operation);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(static_cast<int>(end->row), static_cast<int>(row));
  }

  // The player's record as PLAYER.DAT holds it now.
  PlayerRecord StoredPlayer() {
    return DecodePlayerRecord(
        platform.memory().GetFile(kPlayerFile).value().substr(kPlayerRecordLength));
  }

  // How often `text` was sent to the caller.
  size_t SentCount(std::string_view text) const {
    size_t count = 0;
    for (size_t at = platform.sent().find(text); at != std::string::npos;
         at = platform.sent().find(text, at + text.size())) {
      ++count;
    }
    return count;
  }
  bool Sent(std::string_view text) const { return SentCount(text) > 0; }

  // The first row of the local screen that starts with `text`, 0 when none does.
  int RowStartingWith(std::string_view text) {
    for (int row = 1; row <= Screen::kRows; ++row) {
      if (Row(row).compare(0, text.size(), text) == 0) return row;
    }
    return 0;
  }

  HostData host;
  Adventure a{t, host, {}};
};

// The keys of a case, with each Enter shown as "|", for its name.
inline std::string ShowKeys(std::string_view typed) {
  std::string shown(typed);
  for (char& c : shown) {
    if (c == '\r') c = '|';
  }
  return shown;
}

}  // namespace cw::test
