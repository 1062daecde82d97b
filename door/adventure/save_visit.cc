/*
 * Writes the state of the visit to disk, the player record before the drop file.
 */
#include "door/adventure/save_visit.h"

#include <limits>

#include "door/hostdata/drop_file.h"
#include "door/hostdata/player_record.h"
#include "platform/basic_text.h"

namespace cw {

void SaveVisit(Adventure& a, int16_t flag) {
  if (flag != 1) return;
  FileSystem& files = a.terminal.files;
  AccessPlayerRecord(files, a.host, kWritePlayerRecord);
  // The minutes are kept as text for the status bar; the int16_t limits are passed so that the
  // value fits the cast.
  const auto minutes = static_cast<int16_t>(WholeNumberValue(a.terminal.state.ShownMinutes,
                                                             std::numeric_limits<int16_t>::min(),
                                                             std::numeric_limits<int16_t>::max()));
  AccessDropFile(files, a.host, kRewriteDropFile, a.terminal.state.NodeNumber, minutes);
}

}  // namespace cw
