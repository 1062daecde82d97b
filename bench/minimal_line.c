/* The least a door can do: start, open the caller's line (CHARMWRIGHT_COM1, as the door
 * does), write one byte. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int main(void) {
  const char* line = getenv("CHARMWRIGHT_COM1");
  if (line == NULL) return 2;
  const int fd = open(line, O_RDWR | O_NOCTTY);
  if (fd < 0) return 1;
  return write(fd, "\f", 1) == 1 ? 0 : 1;
}
