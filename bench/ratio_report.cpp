#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include <unistd.h>

namespace {

// The console output as usual, and on the side the median real time of
// each benchmark by name.
class MedianCollector : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that a saved log stays readable.
  MedianCollector() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed_ = true;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const std::map<std::string, double>& medians() const { return medians_; }
  bool failed() const { return failed_; }

 private:
  std::map<std::string, double> medians_;
  bool failed_ = false;
};

}  // namespace

int RunBenchmarksAndReportRatios(int argc, char** argv,
                                 const std::vector<BenchmarkRatio>& ratios) {
  benchmark::Initialize(&argc, argv);
  MedianCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  int status = collector.failed() ? 1 : 0;
  std::printf("\nRatios of medians from this run:\n");
  for (const BenchmarkRatio& ratio : ratios) {
    const auto top = collector.medians().find(ratio.numerator);
    const auto bottom = collector.medians().find(ratio.denominator);
    if (top == collector.medians().end() || bottom == collector.medians().end() ||
        bottom->second <= 0) {
      // Left out by --benchmark_filter; a benchmark that failed counts above.
      std::printf("  %-52s  not measured\n", ratio.label.c_str());
      continue;
    }
    const double value = top->second / bottom->second;
    if (ratio.target <= 0) {
      std::printf("  %-52s %8.3f  (for comparison)\n", ratio.label.c_str(), value);
      continue;
    }
    const bool met = value <= ratio.target;
    if (!met) status = 1;
    std::printf("  %-52s %8.3f  (target <= %g) %s\n", ratio.label.c_str(), value,
                ratio.target, met ? "met" : "MISSED");
  }
  return status;
}
