/*
 * Checks how an errno value becomes a numbered runtime failure, and that RuntimeError builds its
 * message from that number and its subject.
 */
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace cw {
namespace {

TEST(ErrorNumberForErrno, MapsConditionsToTheClassicNumbers) {
  struct Case {
    int err;
    // For ENOENT this flag decides between 53 (File not found) and 76 (Path not found); ENOTDIR
    // gives 76 even when it is true.
    bool last;
    int number;
  } cases[] = {{ENOENT, true, 53},       {ENOENT, false, 76}, {ENOTDIR, true, 76},
               {EACCES, true, 70},       {EPERM, true, 70},   {EROFS, true, 70},
               {ENAMETOOLONG, true, 64}, {ENOSPC, true, 61},  {EDQUOT, true, 61},
               {EISDIR, true, 75},       {EBUSY, true, 75}};
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberForErrno(c.err, c.last), c.number) << c.err;
}

TEST(RuntimeError, CarriesItsNumberAndSubject) {
  const RuntimeError e(53, "C:\\LORD\\INFO.1");
  EXPECT_EQ(e.number(), 53);
  EXPECT_EQ(e.subject(), "C:\\LORD\\INFO.1");
  EXPECT_STREQ(e.what(), "File not found (error 53): C:\\LORD\\INFO.1");
}

}  // namespace
}  // namespace cw
