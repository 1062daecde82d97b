// The state of the host game data: what start-up reads from the node configuration, the drop
// file and the player file, held for the whole run. A test resets it by making a new one.
#pragma once

#include <string>

#include "door/hostdata/drop_file.h"
#include "door/hostdata/node_config.h"
#include "door/hostdata/player_record.h"

namespace cw {

struct HostData {
  NodeConfig config;
  DropInfo drop;
  PlayerRecord player;
  std::string PlayerName;  // the player's name as shown: no colour codes, no blanks around
};

}  // namespace cw
