// The first fetch of a page by name, from the name lookup on, against
// libcurl fetching the same page the same way in the same run. It runs
// inside the network namespace of tests/network/namespace.sh (a name
// server, nginx on both address families), once as it is and once with
// IPv6 dropped, which tools/run-benchmarks.sh sets up:
//
//   fetch_families_benchmark BASE_ADDRESS LABEL [Google Benchmark options]
//
// libcurl races the families as our client does, but starts the second
// family after 200 ms of its own, where our client waits the 250 ms that
// RFC 8305 recommends. The delay is a choice, not work done, so the ratio
// with the target gives libcurl the same delay; the ratio against its own
// 200 ms is shown beside it.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <string>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "fetch_limits.h"
#include "horoscope_fetch.h"
#include "ratio_report.h"

namespace {

const std::string kPage = "aries.html";
std::string baseAddress;

void FirstFetchWithOrvessa(benchmark::State& state) {
  for (auto _ : state) {
    HoroscopeFetch fetch(baseAddress);
    std::string body = fetch.FetchHoroscopePage(kPage);
    if (body.empty()) {
      state.SkipWithError("HoroscopeFetch did not give the page");
      break;
    }
    benchmark::DoNotOptimize(body.data());
  }
}

std::size_t AppendToBody(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// delayMilliseconds: libcurl's wait before it starts the other family; 0
// for its own.
void FirstFetchWithCurl(benchmark::State& state, long delayMilliseconds) {
  const std::string url = baseAddress + "/lov/tom/" + kPage;
  for (auto _ : state) {
    std::string body;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");  // straight to the server
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    if (delayMilliseconds > 0) curl_easy_setopt(curl.get(), CURLOPT_HAPPY_EYEBALLS_TIMEOUT_MS, delayMilliseconds);
    if (curl_easy_perform(curl.get()) != CURLE_OK || body.empty()) {
      state.SkipWithError("curl did not give the page");
      break;
    }
    benchmark::DoNotOptimize(body.data());
  }
}

template <typename... Argument>
void Register(const char* name, void (*function)(benchmark::State&, Argument...), Argument... argument) {
  benchmark::RegisterBenchmark(name, function, argument...)
      ->Repetitions(9)
      ->ReportAggregatesOnly(true)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fetch_families_benchmark BASE_ADDRESS LABEL [benchmark options]\n");
    return 2;
  }
  baseAddress = argv[1];
  const std::string label = argv[2];
  argv[2] = argv[0];  // the rest, with the program's name first, for Google Benchmark
  argc -= 2;
  argv += 2;
#ifdef __linux__
  // Both clients wait in poll for their attempt delay: the same timer slack
  // for both, and a small one.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const long ourDelay = static_cast<long>(kDefaultFetchLimits.connectAttemptDelay.count());
  Register("first_fetch/orvessa", FirstFetchWithOrvessa);
  Register("first_fetch/curl", FirstFetchWithCurl, ourDelay);
  Register("first_fetch/curl_own_delay", FirstFetchWithCurl, 0L);
  const int status = RunBenchmarksAndReportRatios(
      argc, argv,
      {
          {"first fetch by name, " + label + ", ours / curl", "first_fetch/orvessa", "first_fetch/curl", 1.0},
          {"first fetch by name, " + label + ", ours / curl with its own 200 ms delay", "first_fetch/orvessa",
           "first_fetch/curl_own_delay", 0},
      });
  curl_global_cleanup();
  return status;
}
