#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include <unistd.h>

namespace {

// The console output as usual, and on the side the median real time of
// each benchmark by name, in seconds whatever unit it was reported in.
class MedianCollector : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that a saved log stays readable.
  MedianCollector() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed_ = true;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::optional<double> Median(const std::string& name) const {
    auto found = medians_.find(name);
    if (found == medians_.end()) return std::nullopt;
    return found->second;
  }
  bool failed() const { return failed_; }

 private:
  std::map<std::string, double> medians_;
  bool failed_ = false;
};

// Figures are printed one a line, their labels padded to the longest so
// that the values stand in one column.
class FigurePrinter {
 public:
  explicit FigurePrinter(int labelWidth) : labelWidth_(labelWidth) {}

  // Left out by --benchmark_filter.
  void NotMeasured(const std::string& label) const {
    std::printf("  %-*s  not measured\n", labelWidth_, label.c_str());
  }

  // One figure with its target; false when it misses the target.
  bool Figure(const std::string& label, double value, double target, const char* unit) const {
    if (target <= 0) {
      std::printf("  %-*s %9.3f%s  (for comparison)\n", labelWidth_, label.c_str(), value, unit);
      return true;
    }
    const bool met = value <= target;
    std::printf("  %-*s %9.3f%s  (target <= %g%s) %s\n", labelWidth_, label.c_str(), value, unit,
                target, unit, met ? "met" : "MISSED");
    return met;
  }

 private:
  int labelWidth_;
};

int LongestLabel(const std::vector<BenchmarkRatio>& ratios, const std::vector<BenchmarkTime>& times) {
  std::size_t longest = 0;
  for (const BenchmarkRatio& ratio : ratios) longest = std::max(longest, ratio.label.size());
  for (const BenchmarkTime& time : times) longest = std::max(longest, time.label.size());
  return static_cast<int>(longest);
}

}  // namespace

int RunBenchmarksAndReportRatios(int argc, char** argv, const std::vector<BenchmarkRatio>& ratios,
                                 const std::vector<BenchmarkTime>& times) {
  benchmark::Initialize(&argc, argv);
  MedianCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  int status = collector.failed() ? 1 : 0;
  const FigurePrinter print(LongestLabel(ratios, times));
  std::printf("\nRatios of medians from this run:\n");
  for (const BenchmarkRatio& ratio : ratios) {
    std::optional<double> top = collector.Median(ratio.numerator);
    std::optional<double> bottom = collector.Median(ratio.denominator);
    std::optional<double> taken = ratio.subtractedFromNumerator.empty()
                                      ? std::optional<double>(0.0)
                                      : collector.Median(ratio.subtractedFromNumerator);
    if (!top || !bottom || !taken || *bottom <= 0) {
      print.NotMeasured(ratio.label);
      continue;
    }
    if (!print.Figure(ratio.label, (*top - *taken) / *bottom, ratio.target, "")) status = 1;
  }
  if (!times.empty()) std::printf("\nMedian times from this run:\n");
  for (const BenchmarkTime& time : times) {
    std::optional<double> seconds = collector.Median(time.benchmark);
    if (!seconds) {
      print.NotMeasured(time.label);
      continue;
    }
    if (!print.Figure(time.label, *seconds * 1000.0, time.limitMilliseconds, " ms")) status = 1;
  }
  return status;
}
