#pragma once
// Runs the registered benchmarks and then prints the figures that matter:
// ratios of two medians measured in the same run, each against its target,
// and the few figures whose target is a time of their own. A ratio is
// machine-independent where a time is not.

#include <string>
#include <vector>

struct BenchmarkRatio {
  std::string label;        // what the ratio says, for the reader
  std::string numerator;    // benchmark names, as registered (no suffixes)
  std::string denominator;
  double target;            // the ratio must not exceed this; 0: shown for comparison only
  // A benchmark whose median is taken off the numerator's first: a part of
  // the numerator's time that is measured on its own.
  std::string subtractedFromNumerator = {};
};

struct BenchmarkTime {
  std::string label;
  std::string benchmark;
  double limitMilliseconds;  // the median must not exceed this; 0: shown for comparison only
};

// Every benchmark should be registered with repetitions, so that a median
// exists. Returns the process exit status: 0 when every figure measured
// meets its target and no benchmark failed, 1 otherwise. A figure whose
// benchmarks a filter left out is shown as not measured.
int RunBenchmarksAndReportRatios(int argc, char** argv, const std::vector<BenchmarkRatio>& ratios,
                                 const std::vector<BenchmarkTime>& times = {});
