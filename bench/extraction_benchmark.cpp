// ExtractHoroscopeText on 8 MiB pages against memcpy of the same bytes: a
// realistic page (a sample horoscope repeated as paragraphs inside the
// sample page's frame) and one dense with "<p>" and "begin-->", whose every
// occurrence costs a removal. The same pages at 512 KiB show whether the
// time grows in step with the size.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ratio_report.h"
#include "text_extraction.h"

namespace {

constexpr std::size_t kSmall = 512 * 1024;
constexpr std::size_t kLarge = 8 * 1024 * 1024;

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

void Extract(benchmark::State& state, const std::string& page) {
  for (auto _ : state) {
    std::string text = ExtractHoroscopeText(page);
    benchmark::DoNotOptimize(text.data());
    if (text.empty()) {
      state.SkipWithError("no horoscope text in the page");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void Memcpy(benchmark::State& state, const std::string& page) {
  std::vector<char> copy(page.size());
  for (auto _ : state) {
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

}  // namespace

int main(int argc, char** argv) {
  const std::string realisticLarge = RealisticPage(kLarge);
  const std::string realisticSmall = RealisticPage(kSmall);
  const std::string denseLarge = DensePage(kLarge);
  const std::string denseSmall = DensePage(kSmall);
  Register("memcpy_8MiB", Memcpy, realisticLarge);
  Register("memcpy_512KiB", Memcpy, realisticSmall);
  Register("extract_realistic_8MiB", Extract, realisticLarge);
  Register("extract_realistic_512KiB", Extract, realisticSmall);
  Register("extract_dense_8MiB", Extract, denseLarge);
  Register("extract_dense_512KiB", Extract, denseSmall);
  return RunBenchmarksAndReportRatios(
      argc, argv,
      {
          {"extraction of a realistic 8 MiB page / memcpy", "extract_realistic_8MiB",
           "memcpy_8MiB", 3.0},
          {"extraction of a dense 8 MiB page / memcpy", "extract_dense_8MiB", "memcpy_8MiB",
           3.0},
          {"realistic page, 8 MiB / 512 KiB (16 times the bytes)", "extract_realistic_8MiB",
           "extract_realistic_512KiB", 20.0},
          {"dense page, 8 MiB / 512 KiB (16 times the bytes)", "extract_dense_8MiB",
           "extract_dense_512KiB", 20.0},
          // What the memory hierarchy alone does to 16 times the bytes.
          {"memcpy, 8 MiB / 512 KiB", "memcpy_8MiB", "memcpy_512KiB", 0},
      });
}
