// ExtractHoroscopeText on 8 MiB pages against memcpy of the same bytes: a
// realistic page (a sample horoscope repeated as paragraphs inside the
// sample page's frame) and one dense with "<p>" and "begin-->", whose every
// occurrence costs a removal. The same pages at 16 times the size (128 MiB)
// show whether the time grows in step with the size. An 8 MiB page and its
// text fit in the last-level cache of many processors, 128 MiB never do, so
// for that ratio the 8 MiB runs start with both out of the caches
// ("cold"): it then measures the extraction, not the memory hierarchy.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ratio_report.h"
#include "text_extraction.h"

namespace {

constexpr std::size_t kPage = 8 * 1024 * 1024;
constexpr std::size_t kSixteenPages = 16 * kPage;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The sample page, with its horoscope repeated as paragraphs until the page
// has the wanted size. Only the closing "</p>" at the end stops the text,
// so the extraction has to go through all of it.
std::string RealisticPage(std::size_t size) {
  const std::string sample = ReadFile(ORVESSA_SAMPLE_SITE "/lov/tom/aries.html");
  const std::size_t textStart = sample.find("begin-->") + 8;
  const std::size_t textEnd = sample.find("</p>", textStart);
  const std::string head = sample.substr(0, textStart);
  const std::string text = sample.substr(textStart, textEnd - textStart);
  const std::string tail = sample.substr(textEnd);
  std::string page = head + text;
  while (page.size() + 5 + text.size() + tail.size() <= size) page += "\r\n<p>" + text;
  page.resize(size - tail.size(), ' ');
  return page + tail;
}

// Markers and paragraph tags every few bytes.
std::string DensePage(std::size_t size) {
  const std::string unit = "begin-->ab<p>c<p><p>begin-->de";
  std::string page = "<html><body><!--";
  while (page.size() + unit.size() + 32 < size) page += unit;
  const std::string tail = "</p></body></html>";
  page.resize(size - tail.size(), ' ');
  return page + tail;
}

// Writes more memory than any last-level cache holds, so that what was
// read before comes from main memory again.
void EvictCaches() {
  static std::vector<char> elsewhere(256 * 1024 * 1024);
  static char fill = 0;
  std::memset(elsewhere.data(), ++fill, elsewhere.size());
  benchmark::ClobberMemory();
}

// The extraction cuts the text out in the page's own bytes, as the forecast
// hands it the body it downloaded; each run gets its own copy of the page,
// made outside the measured time. glibc copies megabytes with stores that
// bypass the caches, so the copy is then read once: the page then stands in
// the caches as memcpy's source does, or is evicted with it for the cold
// runs.
template <bool kCold>
void Extract(benchmark::State& state, const std::string& page) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string body = page;
    benchmark::DoNotOptimize(std::memchr(body.data(), '\x01', body.size()));
    if constexpr (kCold) EvictCaches();
    state.ResumeTiming();
    std::string text = ExtractHoroscopeText(std::move(body));
    benchmark::DoNotOptimize(text.data());
    if (text.empty()) {
      state.SkipWithError("no horoscope text in the page");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

template <bool kCold>
void Memcpy(benchmark::State& state, const std::string& page) {
  std::vector<char> copy(page.size());
  for (auto _ : state) {
    if constexpr (kCold) {
      state.PauseTiming();
      EvictCaches();
      state.ResumeTiming();
    }
    std::memcpy(copy.data(), page.data(), page.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void Register(const std::string& name, void (*function)(benchmark::State&, const std::string&),
              const std::string& page) {
  benchmark::RegisterBenchmark(name.c_str(), function, page)
      ->Repetitions(9)
      ->ReportAggregatesOnly(true)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

// A cold run spends most of its time evicting the caches, outside the
// measured time; a fixed number of iterations keeps that short.
void RegisterCold(const std::string& name,
                  void (*function)(benchmark::State&, const std::string&),
                  const std::string& page) {
  benchmark::RegisterBenchmark(name.c_str(), function, page)
      ->Repetitions(9)
      ->Iterations(10)
      ->ReportAggregatesOnly(true)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  // glibc gives blocks of more than 32 MiB straight back to the kernel, so
  // every 128 MiB result would land on fresh pages that the kernel first
  // zeroes, while 8 MiB ones reuse the heap. Keeping every block in the heap
  // lets both sizes measure the extraction rather than the kernel.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  const std::string realistic = RealisticPage(kPage);
  const std::string realisticHuge = RealisticPage(kSixteenPages);
  const std::string dense = DensePage(kPage);
  const std::string denseHuge = DensePage(kSixteenPages);
  Register("memcpy_8MiB", Memcpy<false>, realistic);
  RegisterCold("memcpy_8MiB_cold", Memcpy<true>, realistic);
  Register("memcpy_128MiB", Memcpy<false>, realisticHuge);
  Register("extract_realistic_8MiB", Extract<false>, realistic);
  RegisterCold("extract_realistic_8MiB_cold", Extract<true>, realistic);
  Register("extract_realistic_128MiB", Extract<false>, realisticHuge);
  Register("extract_dense_8MiB", Extract<false>, dense);
  RegisterCold("extract_dense_8MiB_cold", Extract<true>, dense);
  Register("extract_dense_128MiB", Extract<false>, denseHuge);
  return RunBenchmarksAndReportRatios(
      argc, argv,
      {
          {"extraction of a realistic 8 MiB page / memcpy", "extract_realistic_8MiB",
           "memcpy_8MiB", 3.0},
          {"extraction of a dense 8 MiB page / memcpy", "extract_dense_8MiB", "memcpy_8MiB",
           40.0},
          // Time in step with the length: 16 times the bytes, at most 17 times the time.
          {"realistic page, 128 MiB / cold 8 MiB (16 times)",
           "extract_realistic_128MiB", "extract_realistic_8MiB_cold", 17.0},
          {"dense page, 128 MiB / cold 8 MiB (16 times)", "extract_dense_128MiB",
           "extract_dense_8MiB_cold", 17.0},
          // What the memory hierarchy alone does to 16 times the bytes.
          {"memcpy, 128 MiB / 8 MiB", "memcpy_128MiB", "memcpy_8MiB", 0},
          {"memcpy, 128 MiB / cold 8 MiB", "memcpy_128MiB", "memcpy_8MiB_cold", 0},
      });
}
