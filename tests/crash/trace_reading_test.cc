// The sweep reads strace's trace to number the calls as strace counts them when it injects a
// fault: every call must be read, however strace lays out its line.
#include <gtest/gtest.h>

#include "tests/support/fault_injection.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

TEST(ReadTrace, ShortCallsPaddedToTheResultsColumnAreReadAndNumberedWithTheRest) {
  TempDir dir;
  // As strace -f -y -s 0 writes it: short calls are padded before " = ".
  WriteHostFile(dir / "trace",
                "101   write(7</dev/pts/0>, \"\"..., 330)  = 330\n"
                "101   read(7</dev/pts/0>, 0x7ffd05683ee0, 512) = -1 EAGAIN (Resource "
                "temporarily unavailable)\n"
                "101   write(9</tmp/cwtest.AbCdEf/LORD/#123 (deleted)>, \"\"..., 59) = 59\n"
                "101   close(3</run/lock/LCK..pts_0>)    = 0\n"
                "101   poll([...], 2, 59999 <unfinished ...>\n"
                "102   close(4)                          = 0\n"
                "101   <... poll resumed>)               = 1 ([...])\n"
                "101   exit_group(0)                     = ?\n");
  const std::vector<TracedCall> calls = ReadTrace(dir / "trace");
  ASSERT_EQ(calls.size(), 7u);
  struct Expected {
    const char* name;
    int when;
    bool failed;
  };
  const Expected expected[] = {{"write", 1, false},     {"read", 1, true},   {"write", 2, false},
                               {"close", 1, false},     {"close", 2, false}, {"poll", 1, false},
                               {"exit_group", 1, false}};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].name, expected[i].name) << i;
    EXPECT_EQ(calls[i].when, expected[i].when) << calls[i].line;
    EXPECT_EQ(calls[i].failed, expected[i].failed) << calls[i].line;
  }
  // The write to the unnamed file is the visit's second write, as strace counts it.
  EXPECT_EQ(calls[2].paths, "/tmp/cwtest.AbCdEf/LORD/#123 (deleted)");
  EXPECT_TRUE(calls[2].changesFiles);
  EXPECT_TRUE(calls[6].injected);  // the process ended in it
}

}  // namespace
}  // namespace cw::test
