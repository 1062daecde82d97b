// What the benchmarks share: the clock, medians, and the time a program takes from its start to
// the first byte on the caller's line.
#pragma once

#include <string>
#include <vector>

namespace cw::bench {

// Seconds of a steady clock.
double Seconds();

double Median(std::vector<double> values);

// Spawns `argv` with the caller's line (a fresh pseudo-terminal) in CHARMWRIGHT_COM1, C: in
// `drive` and `cwd` as its directory, and returns the seconds until the first byte arrives on
// the line; the program is then killed, and the line's lock file that it leaves removed, so
// that the next run on a line of the same number does not find it. Exits the benchmark when
// no byte comes within 10 s.
double TimeToFirstByte(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::string& drive);

}  // namespace cw::bench
