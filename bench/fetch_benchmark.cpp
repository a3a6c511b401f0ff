// One horoscope fetch over a kept-alive loopback connection, against libcurl
// fetching the same body from the same server with one reused easy handle
// (which keeps its connection too). Bodies of 64 KiB (a large page) and
// 8 MiB (the body cap) with Content-Length.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "horoscope_fetch.h"
#include "loopback_http_server.h"
#include "ratio_report.h"

namespace {

constexpr std::size_t kSmallBody = 64 * 1024;
constexpr std::size_t kLargeBody = 8 * 1024 * 1024;

std::string BodyOf(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 23);
  return body;
}

std::string PageNameOf(std::size_t size) { return std::to_string(size) + ".html"; }

LoopbackHttpServer& Server() {
  static LoopbackHttpServer server({
      {"/lov/tom/" + PageNameOf(kSmallBody), BodyOf(kSmallBody)},
      {"/lov/tom/" + PageNameOf(kLargeBody), BodyOf(kLargeBody)},
  });
  return server;
}

void FetchWithOrvessa(benchmark::State& state, std::size_t size) {
  HoroscopeFetch fetch(Server().BaseAddress());
  const std::string page = PageNameOf(size);
  if (fetch.FetchHoroscopePage(page).size() != size) {  // opens the connection
    state.SkipWithError("HoroscopeFetch did not give the body");
    return;
  }
  const int connectionsBefore = Server().ConnectionsAccepted();
  for (auto _ : state) {
    std::string body = fetch.FetchHoroscopePage(page);
    if (body.size() != size) {
      state.SkipWithError("HoroscopeFetch gave a wrong body");
      break;
    }
    benchmark::DoNotOptimize(body.data());
  }
  state.counters["new_connections"] = Server().ConnectionsAccepted() - connectionsBefore;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

std::size_t AppendToString(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

void FetchWithCurl(benchmark::State& state, std::size_t size) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                           curl_easy_cleanup);
  const std::string url = Server().BaseAddress() + "/lov/tom/" + PageNameOf(size);
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");  // straight to the server
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToString);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  auto get = [&] {
    body = std::string();  // a fresh string each time, as the fetch gives one
    return curl_easy_perform(curl.get()) == CURLE_OK && body.size() == size;
  };
  if (!get()) {
    state.SkipWithError("curl did not give the body");
    return;
  }
  const int connectionsBefore = Server().ConnectionsAccepted();
  for (auto _ : state) {
    if (!get()) {
      state.SkipWithError("curl gave a wrong body");
      break;
    }
    benchmark::DoNotOptimize(body.data());
  }
  state.counters["new_connections"] = Server().ConnectionsAccepted() - connectionsBefore;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void Register(const char* name, void (*function)(benchmark::State&, std::size_t),
              std::size_t size) {
  benchmark::RegisterBenchmark(name, function, size)
      ->Repetitions(9)
      ->ReportAggregatesOnly(true)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Register("fetch_64KiB/orvessa", FetchWithOrvessa, kSmallBody);
  Register("fetch_64KiB/curl", FetchWithCurl, kSmallBody);
  Register("fetch_8MiB/orvessa", FetchWithOrvessa, kLargeBody);
  Register("fetch_8MiB/curl", FetchWithCurl, kLargeBody);
  const int status = RunBenchmarksAndReportRatios(
      argc, argv,
      {
          {"fetch of 64 KiB, HoroscopeFetch / curl", "fetch_64KiB/orvessa",
           "fetch_64KiB/curl", 1.0},
          {"fetch of 8 MiB, HoroscopeFetch / curl", "fetch_8MiB/orvessa",
           "fetch_8MiB/curl", 1.0},
      });
  curl_global_cleanup();
  return status;
}
