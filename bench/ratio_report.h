#pragma once
// Runs the registered benchmarks and then prints the figures that matter:
// ratios of two medians measured in the same run, each against its target.
// A ratio is machine-independent where a time is not.

#include <string>
#include <vector>

struct BenchmarkRatio {
  std::string label;        // what the ratio says, for the reader
  std::string numerator;    // benchmark names, as registered (no suffixes)
  std::string denominator;
  double target;            // the ratio must not exceed this; 0: shown for comparison only
};

// Every benchmark should be registered with repetitions, so that a median
// exists. Returns the process exit status: 0 when every ratio measured
// meets its target and no benchmark failed, 1 otherwise. A ratio whose
// benchmarks a filter left out is shown as not measured.
int RunBenchmarksAndReportRatios(int argc, char** argv,
                                 const std::vector<BenchmarkRatio>& ratios);
