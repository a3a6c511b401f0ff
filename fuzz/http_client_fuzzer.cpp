// The whole fetch path: HttpClient, with a small body cap, against a
// loopback server thread in this process that plays two answers taken from
// the input, each in slices and with a close chosen by the input. The
// client's outcome is held against what the pieces it is made of decide
// when given the whole answer at once:
//   - each result is what one HttpResponseParser fed the whole answer (and
//     the close, when the server closes) decides: the body of a complete
//     2xx answer, nothing otherwise;
//   - the server receives, request for request, what the request writer
//     makes with the Cookie header of a reference jar that was given the
//     same Set-Cookie lines, so cookies carry from the first answer into
//     the second request;
//   - the second request comes on a new connection exactly when the first
//     answer left its connection unfit for another request.
// Nothing depends on timing: the server closes whenever the client would
// otherwise have to wait for more, the second request is made only once the
// server is done with the first answer, and the time bound is generous.
//
// Input: [0] body cap / 16, [1] flags (bit 0: close after the first answer,
// bit 1: after the second, bit 2: cut the first answer short at the cut
// point, bit 3: the second; bits 4 and 5: which addresses the name has, see
// kAddressLists), [2..3] and [4..5] the cut points (little endian), [6] the
// slicing seed, [7..8] the first answer's length (little endian), then the
// first answer, then the second (the rest).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base_address.h"
#include "cookie_jar.h"
#include "http_client.h"
#include "http_request_writer.h"
#include "http_response_parser.h"
#include "http_text.h"
#include "loopback_listener.h"
#include "socket.h"

namespace {

using namespace std::chrono_literals;

// Far beyond what any exchange on loopback takes: reaching it is a hang.
constexpr auto kBound = 20s;

const char* const kPaths[2] = {"/lov/tom/aries.html", "/lov/tom/leo.html"};

// The server listens on 127.0.0.1 only: 127.0.0.3 refuses at once, and the
// connect goes on to the next address without waiting (no address here is
// silent, which would cost the attempt delay).
const std::vector<std::string> kAddressLists[4] = {
    {"127.0.0.1"},
    {"127.0.0.3", "127.0.0.1"},
    {"127.0.0.3", "127.0.0.3", "127.0.0.1"},
    {"not an address", "127.0.0.3", "127.0.0.1"},
};

void Expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "http client: %s\n", what);
    std::abort();
  }
}

// One answer as the server plays it.
struct Answer {
  std::string bytes;  // what is sent: up to the answer's end, or the cut
  bool close;         // the server closes after sending them
};

// What a parser fed the whole answer decides.
struct Decision {
  std::optional<std::string> body;
  bool connectionReusable;
  std::vector<std::string> setCookies;
};

// The answer up to where its parser says it ends (a server sends nothing
// after its answer unasked), cut short when the input asks, and closed
// when asked or when the client would otherwise wait for more.
Answer Plan(std::string_view raw, bool cut, std::size_t cutPoint, bool close, std::size_t maxBodyBytes) {
  HttpResponseParser parser(maxBodyBytes);
  std::size_t end = 0;
  while (end < raw.size() && parser.state() != HttpResponseParser::State::kComplete &&
         parser.state() != HttpResponseParser::State::kFailed) {
    parser.Feed(raw.substr(end, 1));
    ++end;
  }
  Answer answer{std::string(raw.substr(0, end)), close};
  if (cut && cutPoint < answer.bytes.size()) {
    answer.bytes.resize(cutPoint);
    answer.close = true;
  }
  HttpResponseParser whole(maxBodyBytes);
  whole.Feed(answer.bytes);
  if (whole.state() != HttpResponseParser::State::kComplete && whole.state() != HttpResponseParser::State::kFailed) {
    answer.close = true;
  }
  return answer;
}

Decision Decide(const Answer& answer, std::size_t maxBodyBytes) {
  HttpResponseParser parser(maxBodyBytes);
  parser.Feed(answer.bytes);
  if (answer.close) parser.FeedEndOfStream();
  Decision decision{std::nullopt, false, {}};
  if (parser.HeadersComplete()) {
    for (const HttpHeader& header : parser.Headers()) {
      if (EqualsIgnoringCase(header.name, "Set-Cookie") || EqualsIgnoringCase(header.name, "Set-Cookie2")) {
        decision.setCookies.push_back(header.value);
      }
    }
  }
  int status = parser.StatusCode();
  if (parser.state() == HttpResponseParser::State::kComplete && status >= 200 && status <= 299) {
    decision.body = parser.TakeBody();
  }
  decision.connectionReusable =
      !answer.close && parser.state() == HttpResponseParser::State::kComplete && parser.ConnectionReusable();
  return decision;
}

// Slice lengths from 1 up to about 1.5 KiB, mostly short.
std::vector<std::string_view> Slices(std::string_view bytes, std::uint32_t seed) {
  std::vector<std::string_view> slices;
  std::uint32_t state = seed | 1u;
  for (std::size_t at = 0; at < bytes.size();) {
    state = state * 1664525u + 1013904223u;
    const std::size_t limit = (state >> 28) < 8 ? 8 : 1500;
    slices.push_back(bytes.substr(at, 1 + (state >> 8) % limit));
    at += slices.back().size();
  }
  return slices;
}

LoopbackListener& Listener() {
  static LoopbackListener listener;
  static const bool listening = listener.Listen(0);
  Expect(listening, "the server cannot listen on loopback");
  return listener;
}

// The server's side of one input, on its own thread.
class LoopbackServer {
 public:
  LoopbackServer(const Answer (&answers)[2], std::uint32_t sliceSeed)
      : answers_(answers), sliceSeed_(sliceSeed), thread_([this] { Run(); }) {}
  ~LoopbackServer() { Join(); }

  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  void WaitUntilFirstAnswerPlayed() {
    std::unique_lock<std::mutex> lock(mutex_);
    Expect(played_.wait_for(lock, kBound, [this] { return firstPlayed_; }), "the server did not play its answer");
  }

  // Per connection, in the order accepted: every byte received.
  std::vector<std::string> received;
  // Per request: the connection it came on.
  std::vector<std::size_t> connectionOf;

 private:
  void Run() {
    TcpSocket connection;
    for (int i = 0; i < 2; ++i) {
      // The request comes on the connection open, or, once the client has
      // closed that, on a new one.
      if (!connection.IsOpen() || !ReadRequest(connection)) {
        connection = Listener().Accept(std::chrono::steady_clock::now() + kBound);
        Expect(connection.IsOpen(), "no connection came for a request");
        received.emplace_back();
        Expect(ReadRequest(connection), "no request came on a new connection");
      }
      connectionOf.push_back(received.size() - 1);
      Play(connection, answers_[i], sliceSeed_ + static_cast<std::uint32_t>(i));
      if (i == 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        firstPlayed_ = true;
        played_.notify_all();
      }
    }
  }

  // Reads up to the end of a request head; false when the client closed
  // (or reset) the connection first.
  bool ReadRequest(TcpSocket& connection) {
    std::string& bytes = received.back();
    std::size_t start = bytes.size();
    char buffer[4096];
    while (bytes.find("\r\n\r\n", start) == std::string::npos) {
      std::size_t got = 0;
      TcpSocket::ReceiveResult result = connection.Receive(buffer, got, std::chrono::steady_clock::now() + kBound);
      Expect(result != TcpSocket::ReceiveResult::kTimedOut, "the client sent no request and kept its connection");
      if (result != TcpSocket::ReceiveResult::kData) {
        Expect(bytes.size() == start, "a request broken off");
        connection.Close();
        return false;
      }
      bytes.append(buffer, got);
    }
    return true;
  }

  // A client that gave up the answer midway may have closed; sending then
  // fails, and that is fine.
  static void Play(TcpSocket& connection, const Answer& answer, std::uint32_t seed) {
    for (std::string_view slice : Slices(answer.bytes, seed)) {
      if (!connection.SendAll(slice, std::chrono::steady_clock::now() + kBound)) break;
    }
    if (answer.close) connection.Close();
  }

  const Answer (&answers_)[2];
  std::uint32_t sliceSeed_;
  std::mutex mutex_;
  std::condition_variable played_;
  bool firstPlayed_ = false;
  std::thread thread_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kSetupBytes = 9;
  if (size < kSetupBytes) return 0;
  const std::size_t maxBodyBytes = std::size_t{data[0]} * 16;
  const std::uint8_t flags = data[1];
  const std::size_t cutPoints[2] = {data[2] | std::size_t{data[3]} << 8, data[4] | std::size_t{data[5]} << 8};
  const std::uint32_t sliceSeed = data[6];
  std::string_view rest(reinterpret_cast<const char*>(data) + kSetupBytes, size - kSetupBytes);
  const std::size_t firstLength = std::min<std::size_t>(data[7] | std::size_t{data[8]} << 8, rest.size());
  const std::string_view raw[2] = {rest.substr(0, firstLength), rest.substr(firstLength)};

  Answer answers[2];
  Decision decisions[2];
  for (int i = 0; i < 2; ++i) {
    answers[i] = Plan(raw[i], (flags >> (2 + i)) & 1, cutPoints[i], (flags >> i) & 1, maxBodyBytes);
    decisions[i] = Decide(answers[i], maxBodyBytes);
  }

  // A name, so that the address list stands for its lookup.
  const ServerAddress server{"horoscope.test", Listener().Port()};
  FetchLimits limits;
  limits.totalTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(kBound);
  limits.maxBodyBytes = maxBodyBytes;
  std::vector<std::string> expectedRequests;
  LoopbackServer loopback(answers, sliceSeed);
  {
    const std::vector<std::string>& addresses = kAddressLists[(flags >> 4) & 3];
    HttpClient client(server, limits, [addresses](const std::string&, AddressFamily family) {
      return family == AddressFamily::kIpv4 ? addresses : std::vector<std::string>{};
    });
    CookieJar reference;
    for (int i = 0; i < 2; ++i) {
      const CookieJar::Clock::time_point now = CookieJar::Clock::now();
      reference.DropExpired(now);
      expectedRequests.push_back(
          WriteHoroscopeRequest(kPaths[i], server, reference.CookieHeaderFor(server.host, kPaths[i], now)));
      std::optional<std::string> body = client.Get(kPaths[i]);
      Expect(body == decisions[i].body, "the client's result differs from the parser's");
      for (const std::string& setCookie : decisions[i].setCookies) {
        reference.Store(setCookie, server.host, kPaths[i], now);
      }
      if (i == 0) loopback.WaitUntilFirstAnswerPlayed();
    }
  }  // the client closes its connection as it goes
  loopback.Join();

  const bool reused = decisions[0].connectionReusable;
  Expect(loopback.received.size() == (reused ? 1u : 2u), "a new connection was opened, or not, against the answer");
  Expect(loopback.connectionOf[1] == (reused ? 0u : 1u), "the second request came on the wrong connection");
  if (reused) {
    Expect(loopback.received[0] == expectedRequests[0] + expectedRequests[1], "the requests on the wire differ");
  } else {
    Expect(loopback.received[0] == expectedRequests[0], "the first request on the wire differs");
    Expect(loopback.received[1] == expectedRequests[1], "the second request on the wire differs");
  }
  // No connection beyond those the requests came on.
  Expect(!Listener().Accept(std::chrono::steady_clock::now()).IsOpen(), "a connection came that carried nothing");
  return 0;
}
