// The local time of the machine's time zone file, read with one open and one read. The C
// library reads the same file through its buffered streams in seven system calls; a door
// needs the local time of now, which the file's table of transitions answers. Whatever the
// table does not answer exactly (a TZ variable, a file that is not a time zone file, leap
// seconds, a time past the table's last transition, which its closing rule governs) goes to
// the C library's localtime_r, which then reads the zone itself.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

namespace cw {

class LocalZone {
 public:
  // Reads /etc/localtime unless TZ is set (the C library's own order).
  void Load();
  // Takes a zone file's bytes (for tests); false when they are not taken, and ToLocal then
  // leaves every time to the C library.
  bool Parse(std::string_view bytes);
  // The local time of `t`, as localtime_r gives it: true when the table answered, false when
  // the C library did.
  bool ToLocal(time_t t, tm& local) const;

 private:
  struct Type {
    int32_t offset;  // seconds east of UTC
    bool dst;
  };
  // Where the table answers for `t`, the offset to add; false where it does not.
  bool OffsetAt(time_t t, int32_t& offset, bool& dst) const;

  bool loaded_ = false;
  bool fixedAfterTable_ = true;  // the closing rule keeps the last type's offset
  std::vector<int64_t> transitions_;
  std::vector<uint8_t> typeOf_;  // the type each transition starts
  std::vector<Type> types_;
};

}  // namespace cw
