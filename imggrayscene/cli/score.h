// imggrayscene score: scores what a program wrote (change masks, motion fields or tracks)
// against the scene's exact truth, rendered afresh, with the metrics the benchmarks report.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace scene {

// Wrong usage: what is wrong, and the usage line of the command.
struct UsageError {
  std::string what;
  std::string_view usage;
};

// Runs `score` with the arguments after it. Prints the scores (or, asked for, its help) on `out`
// and its warnings and missed thresholds on `err`, and returns 0, or 1 where a threshold it was
// given is not met. Throws UsageError, and BadInput for a file it cannot read or score (naming
// the file).
int score(const std::vector<std::string_view>& arguments, std::ostream& out, std::ostream& err);

}  // namespace scene
