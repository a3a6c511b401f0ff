// The horoscope fetch against libcurl fetching the same body from the same
// loopback server in the same run, and against the floor: a bare receive
// loop on the same kind of connection. Bodies of 64 KiB (a large page) and
// 8 MiB (the body cap), with Content-Length.
//
//   - first fetch: a new client on a new connection (a new HoroscopeFetch,
//     a new curl handle) each time;
//   - kept connection: one client fetching again and again. Before reusing
//     its connection our client looks for a pending close and waits one
//     millisecond for it; libcurl looks without waiting. That look is
//     measured on its own, and the kept fetch is reported as it is and with
//     the look's median taken off;
//   - a flood of cookies: an answer with 45,000 Set-Cookie lines (about
//     1 MiB of headers) and the request after it, by a new client.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <string>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "horoscope_fetch.h"
#include "ratio_report.h"
#include "loopback_listener.h"
#include "scripted_server.h"
#include "socket.h"

namespace {

constexpr std::size_t kSmallBody = 64 * 1024;
constexpr std::size_t kLargeBody = 8 * 1024 * 1024;
constexpr int kFloodCookies = 45'000;
const std::string kFloodPage = "cookies.html";
const std::string kPlainPage = "plain.html";

std::string BodyOf(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 23);
  return body;
}

std::string PageNameOf(std::size_t size) { return std::to_string(size) + ".html"; }
std::string PathOf(const std::string& page) { return "/lov/tom/" + page; }

std::string CookieFloodAnswer() {
  std::string answer = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < kFloodCookies; ++i) answer += "Set-Cookie: c" + std::to_string(i) + "=v\r\n";
  return answer + "Content-Length: 5\r\n\r\nhello";
}

AnswersByPath Answers() {
  return {{PathOf(PageNameOf(kSmallBody)), OkAnswer(BodyOf(kSmallBody))},
          {PathOf(PageNameOf(kLargeBody)), OkAnswer(BodyOf(kLargeBody))},
          {PathOf(kFloodPage), CookieFloodAnswer()},
          {PathOf(kPlainPage), OkAnswer("plain")}};
}

ScriptedServer& Server() {
  static ScriptedServer server(ScriptedServer::EveryConnection{}, {ServeByPath(Answers())});
  return server;
}

std::uint16_t ServerPort() { return Server().Port(); }

void CountConnections(benchmark::State& state, int before) {
  state.counters["new_connections"] = Server().ConnectionsAccepted() - before;
}

// ---- ours

void FirstFetchWithOrvessa(benchmark::State& state, std::size_t size) {
  const std::string page = PageNameOf(size);
  for (auto _ : state) {
    HoroscopeFetch fetch(Server().Address());
    std::string body = fetch.FetchHoroscopePage(page);
    if (body.size() != size) {
      state.SkipWithError("HoroscopeFetch did not give the body");
      break;
    }
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void KeptFetchWithOrvessa(benchmark::State& state, std::size_t size) {
  HoroscopeFetch fetch(Server().Address());
  const std::string page = PageNameOf(size);
  if (fetch.FetchHoroscopePage(page).size() != size) {  // opens the connection
    state.SkipWithError("HoroscopeFetch did not give the body");
    return;
  }
  const int before = Server().ConnectionsAccepted();
  for (auto _ : state) {
    std::string body = fetch.FetchHoroscopePage(page);
    if (body.size() != size) {
      state.SkipWithError("HoroscopeFetch gave a wrong body");
      break;
    }
    benchmark::DoNotOptimize(body.data());
  }
  CountConnections(state, before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The look for a pending close that a kept fetch makes first, on an idle
// connection to the same server, where it waits its whole millisecond.
void CloseLook(benchmark::State& state) {
  TcpSocket connection = ConnectWithin("127.0.0.1", ServerPort(), std::chrono::seconds(5));
  if (!connection.IsOpen()) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state) {
    if (connection.PeerClosedOrSentUnasked()) {
      state.SkipWithError("the idle connection looked closed");
      break;
    }
  }
}

void CookieFloodWithOrvessa(benchmark::State& state) {
  for (auto _ : state) {
    HoroscopeFetch fetch(Server().Address());
    if (fetch.FetchHoroscopePage(kFloodPage) != "hello" || fetch.FetchHoroscopePage(kPlainPage) != "plain") {
      state.SkipWithError("HoroscopeFetch did not give the pages");
      break;
    }
  }
}

// ---- the floor: the same request, the answer received into one buffer
// made in advance for its known length, nothing parsed.

void BareReceiveLoop(benchmark::State& state, std::size_t size) {
  TcpSocket connection = ConnectWithin("127.0.0.1", ServerPort(), std::chrono::seconds(5));
  const std::string request = "GET " + PathOf(PageNameOf(size)) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::size_t answerSize = OkAnswer(BodyOf(size)).size();
  for (auto _ : state) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_ptr<char[]> buffer(new char[answerSize]);
    bool whole = connection.SendAll(request, deadline);
    std::size_t have = 0;
    while (whole && have < answerSize) {
      std::size_t got = 0;
      whole = connection.Receive({buffer.get() + have, answerSize - have}, got, deadline) ==
              TcpSocket::ReceiveResult::kData;
      have += got;
    }
    if (!whole) {
      state.SkipWithError("the answer did not come whole");
      break;
    }
    benchmark::DoNotOptimize(buffer.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// ---- libcurl

// What a careful libcurl user writes: the body's room is reserved once
// from Content-Length, as our client reserves it, so the yardstick does not
// pay for growing the string step by step.
struct CurlBody {
  CURL* curl = nullptr;
  std::string text;
};

std::size_t AppendToBody(char* data, std::size_t size, std::size_t count, void* target) {
  CurlBody& body = *static_cast<CurlBody*>(target);
  if (body.text.empty()) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(body.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
      body.text.reserve(static_cast<std::size_t>(length));
    }
  }
  body.text.append(data, size * count);
  return size * count;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

CurlHandle CurlFor(const std::string& url, CurlBody& body) {
  CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
  body.curl = curl.get();
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");  // straight to the server
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  return curl;
}

std::string UrlOf(std::size_t size) { return Server().Address() + PathOf(PageNameOf(size)); }

void FirstFetchWithCurl(benchmark::State& state, std::size_t size) {
  const std::string url = UrlOf(size);
  for (auto _ : state) {
    CurlBody body;
    CurlHandle curl = CurlFor(url, body);
    if (curl_easy_perform(curl.get()) != CURLE_OK || body.text.size() != size) {
      state.SkipWithError("curl did not give the body");
      break;
    }
    benchmark::DoNotOptimize(body.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void KeptFetchWithCurl(benchmark::State& state, std::size_t size) {
  CurlBody body;
  CurlHandle curl = CurlFor(UrlOf(size), body);
  auto get = [&] {
    body.text = std::string();  // a fresh string each time, as the fetch gives one
    return curl_easy_perform(curl.get()) == CURLE_OK && body.text.size() == size;
  };
  if (!get()) {
    state.SkipWithError("curl did not give the body");
    return;
  }
  const int before = Server().ConnectionsAccepted();
  for (auto _ : state) {
    if (!get()) {
      state.SkipWithError("curl gave a wrong body");
      break;
    }
    benchmark::DoNotOptimize(body.text.data());
  }
  CountConnections(state, before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

template <typename... Size>
void Register(const std::string& name, void (*function)(benchmark::State&, Size...), Size... size) {
  benchmark::RegisterBenchmark(name.c_str(), function, size...)
      ->Repetitions(9)
      ->ReportAggregatesOnly(true)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __linux__
  // The close look's one-millisecond wait, measured on its own and taken
  // off the kept fetch, should not vary by the timer slack Linux grants a
  // sleeping thread (50 microseconds by default).
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (std::size_t size : {kSmallBody, kLargeBody}) {
    const std::string kind = size == kSmallBody ? "64KiB" : "8MiB";
    Register("first_fetch_" + kind + "/orvessa", FirstFetchWithOrvessa, size);
    Register("first_fetch_" + kind + "/curl", FirstFetchWithCurl, size);
    Register("kept_fetch_" + kind + "/orvessa", KeptFetchWithOrvessa, size);
    Register("kept_fetch_" + kind + "/curl", KeptFetchWithCurl, size);
  }
  Register("bare_receive_loop_8MiB", BareReceiveLoop, kLargeBody);
  Register("close_look", CloseLook);
  Register("cookie_flood/orvessa", CookieFloodWithOrvessa);
  const std::string withoutLook = ", close look's wait taken off";
  const int status = RunBenchmarksAndReportRatios(
      argc, argv,
      {
          {"first fetch of 64 KiB, new connection, ours / curl", "first_fetch_64KiB/orvessa",
           "first_fetch_64KiB/curl", 1.0},
          {"first fetch of 8 MiB, new connection, ours / curl", "first_fetch_8MiB/orvessa",
           "first_fetch_8MiB/curl", 1.0},
          {"fetch of 64 KiB, kept connection, ours / curl", "kept_fetch_64KiB/orvessa", "kept_fetch_64KiB/curl",
           0},
          {"fetch of 64 KiB, kept connection" + withoutLook + ", ours / curl", "kept_fetch_64KiB/orvessa",
           "kept_fetch_64KiB/curl", 1.0, "close_look"},
          {"fetch of 8 MiB, kept connection, ours / curl", "kept_fetch_8MiB/orvessa", "kept_fetch_8MiB/curl", 0},
          {"fetch of 8 MiB, kept connection" + withoutLook + ", ours / curl", "kept_fetch_8MiB/orvessa",
           "kept_fetch_8MiB/curl", 1.0, "close_look"},
          {"fetch of 8 MiB, kept connection" + withoutLook + ", ours / bare receive loop",
           "kept_fetch_8MiB/orvessa", "bare_receive_loop_8MiB", 1.1, "close_look"},
      },
      {
          {"the close look before a kept connection is reused", "close_look", 0},
          {"45,000 Set-Cookie lines and the request after them", "cookie_flood/orvessa", 50},
      });
  curl_global_cleanup();
  return status;
}
