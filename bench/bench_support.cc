/*
 * Times a child process on a pseudo-terminal and reduces such timings to a median. TimeToFirstByte
 * reads Seconds before the fork and after poll returns, so a result spans fork, exec and the
 * program's own start.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/support/lock_files.h"
#include "tests/support/pty.h"

namespace cw::bench {

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // An even count averages the middle two: 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double TimeToFirstByte(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::string& drive) {
  test::Pty line;
  std::vector<char*> args;
  std::vector<std::string> copy = argv;
  // execv wants mutable pointers; these point into `copy`, which must stay unchanged until then.
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  const double start = Seconds();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("CHARMWRIGHT_COM1", line.slavePath().c_str(), 1);
    ::setenv("CHARMWRIGHT_DRIVE_C", drive.c_str(), 1);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  pollfd p{line.master(), POLLIN, 0};
  const int ready = ::poll(&p, 1, 10000);
  // Taken before the kill and the wait, so teardown is not counted.
  const double elapsed = Seconds() - start;
  ::kill(pid, SIGKILL);
  int status;
  ::waitpid(pid, &status, 0);
  ::unlink(test::LockFileOf(line.slavePath()).c_str());
  // Zero is the timeout, negative a failed poll; checked only after the child is reaped.
  if (ready <= 0) {
    std::fprintf(stderr, "no byte from %s within 10 s\n", argv[0].c_str());
    std::exit(1);
  }
  return elapsed;
}

}  // namespace cw::bench
