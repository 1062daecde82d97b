/* The floor of a saving visit: what a saving visit of cwright1 cannot do without, on the same
 * host files and the same caller's line, and nothing else. The benchmark measures the door
 * against it, as ratios taken in one run.
 *
 * It reads the node's configuration (IGM<n>.DAT in the module directory), the drop file
 * INFO.<n> in the host directory and the caller's 236-byte record in PLAYER.DAT; opens the
 * caller's line as the drop file's port names it (CHARMWRIGHT_COMn) and sets it raw at the drop
 * file's speed; then writes a real door visit's screens, recorded once (tests/support/
 * floor_visit.h), one write per screen, reading one answer from the line (a line that ends in
 * a carriage return) between two screens. After the answer that reaches the cottage it
 * appends the news entry to LOGNOW.TXT; after the answer that saves, it writes the record in
 * place (the strength shown, the spell's charm paid, every text field encoded as the door
 * encodes it) and replaces the drop file through INFO$$$$.<n> with lines 4 and 5 rewritten.
 *
 * "guarded" adds what makes the door safe on a shared board: the node's and the player's spans
 * of the host directory's CWRIGHT.LCK (open file description locks, as the door takes them),
 * the line's own locks (flock, TIOCEXCL and its UUCP lock file in /var/lock where that is
 * writable), the append and the replacement under their file's span, and the flushes: the news
 * entry and the record with fdatasync, the temporary file and the directory with fsync (the
 * directory also after creating the news file). "bare" does the same work without any lock or
 * flush.
 *
 * The last screen's closing clear follows the door's 2-second pause before the return to the
 * host, as the caller sees it.
 *
 * Left out, since nothing the visit shows or writes needs them: a local screen and keyboard,
 * signal handlers, the time zone, the operator's watch socket. Names are used as they are
 * spelled, without the door's search for another letter case.
 *
 * The caller's line is floor_line.c, the host files floor_host_files.c.
 *
 * Usage: floor_visit guarded|bare /CP<module dir> /N<node> RECORDING STRENGTH MINUTES
 *                    NEWS_AFTER SAVE_AFTER LENGTHS
 * RECORDING holds the screens one after another, LENGTHS their sizes ("1184,329,..."):
 * STRENGTH and MINUTES are what the screens show after the spell and at the last prompt;
 * the news entry follows answer NEWS_AFTER, the save answer SAVE_AFTER (counted from 1).
 * Exit statuses as the door's: 0 done, 1 command line, 2 a start-up file, 3 no answer in 5
 * minutes, 4 the caller hung up, 6 a failed write, 7 the node or the player in use. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "bench/floor_visit.h"

int guarded;

void Fail(int status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  fputs("floor_visit: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
  RemoveDeviceLock();
  exit(status);
}

__attribute__((format(printf, 3, 4))) int Compose(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(out, size, format, args);
  va_end(args);
  if (n < 0 || (size_t)n >= size) Fail(1, "a name is too long: %s...", out);
  return n;
}

/* The door's return to the host shows its last line for 2 seconds and then clears the screen,
 * a form feed line of its own: the last screen's closing form feed line goes after that pause.
 * The wait is not free: the work after it takes longer than the same work done at once (the
 * core has gone idle meanwhile), and the door pays that at every visit. */
static void SendLastScreen(int line, const char* bytes, size_t size) {
  static const char kClear[] = "\f\r\n";
  const size_t clear = sizeof kClear - 1;
  if (size < clear || memcmp(bytes + size - clear, kClear, clear) != 0) {
    Fail(1, "the recording's last screen does not end with the door's closing clear");
  }
  Send(line, bytes, size - clear);
  struct timespec pause = {2, 0};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
  Send(line, bytes + size - clear, clear);
}

int main(int argc, char** argv) {
  if (argc != 10 || (strcmp(argv[1], "guarded") != 0 && strcmp(argv[1], "bare") != 0) ||
      strncmp(argv[2], "/CP", 3) != 0 || strncmp(argv[3], "/N", 2) != 0) {
    fputs(
        "usage: floor_visit guarded|bare /CP<module dir> /N<node> RECORDING STRENGTH MINUTES "
        "NEWS_AFTER SAVE_AFTER LENGTHS\n",
        stderr);
    return 1;
  }
  guarded = strcmp(argv[1], "guarded") == 0;
  const int node = atoi(argv[3] + 2);
  const int strength = atoi(argv[5]), minutes = atoi(argv[6]);
  const int newsAfter = atoi(argv[7]), saveAfter = atoi(argv[8]);
  size_t lengths[kMaxScreens], screens = 0, total = 0;
  for (char* at = argv[9]; *at != '\0' && screens < kMaxScreens; at += *at == ',') {
    char* end;
    lengths[screens] = strtoul(at, &end, 10);
    if (end == at) Fail(1, "the screens' lengths are not numbers: %s", argv[9]);
    total += lengths[screens++];
    at = end;
  }

  char dos[kPathSize], path[kPathSize], hostDir[kPathSize], config[kTextSize], drop[kTextSize];
  Compose(dos, sizeof dos, "%s\\IGM%d.DAT", argv[2] + 3, node);
  HostPath(dos, path, sizeof path);
  ReadSmall(path, config, sizeof config, NULL);
  HostDirectory(config, dos);
  HostPath(dos, hostDir, sizeof hostDir);
  Compose(path, sizeof path, "%sINFO.%d", hostDir, node);
  ReadSmall(path, drop, sizeof drop, NULL);
  const long record = LineNumber(drop, 0) + 1;
  const long baud = LineNumber(drop, 10) > 0 ? LineNumber(drop, 10) : LineNumber(drop, 9);

  HoldVisit(hostDir, node, record);
  unsigned char player[kRecordLength];
  Compose(path, sizeof path, "%sPLAYER.DAT", hostDir);
  const int players = open(path, O_RDONLY | O_CLOEXEC);
  if (players < 0 ||
      pread(players, player, kRecordLength, (record - 1) * kRecordLength) != kRecordLength) {
    Fail(2, "cannot read record %ld of %s", record, path);
  }
  close(players);

  const int recording = open(argv[4], O_RDONLY | O_CLOEXEC);
  const char* bytes =
      recording < 0 ? MAP_FAILED : mmap(NULL, total, PROT_READ, MAP_PRIVATE, recording, 0);
  if (bytes == MAP_FAILED) Fail(1, "cannot map the recording %s", argv[4]);
  close(recording);

  const int line = OpenLine((int)LineNumber(drop, 8), baud);
  int answers = 0;
  for (size_t screen = 0; screen < screens; ++screen) {
    if (screen + 1 == screens) {
      SendLastScreen(line, bytes, lengths[screen]);
      break;
    }
    Send(line, bytes, lengths[screen]);
    bytes += lengths[screen];
    AwaitAnswer(line);
    ++answers;
    if (answers == newsAfter) AppendNews(hostDir, player);
    if (answers == saveAfter) {
      SaveRecord(hostDir, player, (record - 1) * kRecordLength, strength);
      ReplaceDropFile(hostDir, node, minutes);
    }
  }
  ReleaseLine(line);
  return 0;
}
