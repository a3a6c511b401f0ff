#include "http_client.h"

#include <algorithm>

#include "http_request_writer.h"
#include "http_response_parser.h"
#include "http_text.h"

namespace {

// Status and header lines, and the bytes of a body whose end is not known
// in advance, arrive through this much of a buffer at a time.
constexpr std::size_t kLineBufferBytes = 16 * 1024;

// A body of known length is read straight into its place, at most this
// many bytes a call: one segment as loopback hands them over. A fast
// server sends an 8 MiB page sooner to a reader that takes 64 KiB a call
// than to one taking 256 KiB or all that is left: each smaller read gives
// the server its window back sooner, so its sends stall less (fewer
// partial sends, measured on loopback); the calls themselves cost little.
// The room is zeroed before the bytes come, and a room this small is still
// in the processor's cache when they do.
constexpr std::size_t kBodyRoomBytes = 64 * 1024;

// Only a path of visible ASCII goes out, so no page name can break the
// request line or add a header of its own.
bool IsSafeRequestPath(std::string_view path) {
  return !path.empty() && path.front() == '/' &&
         std::all_of(path.begin(), path.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

HttpClient::HttpClient(ServerAddress server, FetchLimits limits, FamilyLookup lookup)
    : server_(std::move(server)), limits_(limits), lookup_(std::move(lookup)), lineBuffer_(kLineBufferBytes) {}

std::optional<std::string> HttpClient::Get(std::string_view path) {
  if (!IsSafeRequestPath(path)) return std::nullopt;
  // One bound for all of it: the lookup, the connect and the exchange.
  return Exchange(path, std::chrono::steady_clock::now() + limits_.totalTimeout);
}

bool HttpClient::Connect(SteadyTime deadline) {
  SteadyTime lookupDeadline = std::min(deadline, std::chrono::steady_clock::now() + limits_.lookupTimeout);
  HostLookup addresses(server_.host, lookup_, lookupDeadline);
  if (!addresses.WaitForFirstAddresses(limits_.resolutionDelay)) return false;
  connection_ =
      TcpSocket::ConnectToFirstThatAnswers(addresses, server_.port, limits_.connectAttemptDelay, deadline);
  return connection_.IsOpen();
}

std::optional<std::string> HttpClient::Exchange(std::string_view path, SteadyTime deadline) {
  CookieJar::Clock::time_point now = CookieJar::Clock::now();
  cookies_.DropExpired(now);

  // A kept connection goes when the server has closed it, or when it has
  // been idle so long that the server may have forgotten it without the
  // news reaching us. Nothing is retried: each fetch sends its request
  // once, so the server sees one request per click and a failure costs one
  // bound, never two. So a connection that may be dead is given up before
  // the request, not tried and the request sent again after it failed.
  if (connection_.IsOpen() &&
      (std::chrono::steady_clock::now() - connectionLastUsed_ > limits_.keptConnectionMaxIdle ||
       connection_.PeerClosedOrSentUnasked())) {
    connection_.Close();
  }
  if (!connection_.IsOpen() && !Connect(deadline)) return Abandon();

  std::string request = WriteHoroscopeRequest(path, server_, cookies_.CookieHeaderFor(server_.host, path, now));
  if (!connection_.SendAll(request, deadline)) return Abandon();

  HttpResponseParser parser(limits_.maxBodyBytes);
  bool headersSeen = false;
  bool statusFailed = false;
  bool peerClosed = false;
  while (true) {
    if (parser.HeadersComplete() && !headersSeen) {
      headersSeen = true;
      // Cookies count whatever the status says.
      for (const HttpHeader& header : parser.Headers()) {
        if (EqualsIgnoringCase(header.name, "Set-Cookie") || EqualsIgnoringCase(header.name, "Set-Cookie2")) {
          cookies_.Store(header.value, server_.host, path, now);
        }
      }
      // A failing answer is still read to its end, under the same bounds,
      // so that its connection can carry the next request; unless that
      // end is the close, when there is nothing to wait for.
      int status = parser.StatusCode();
      statusFailed = status < 200 || status > 299;
      if (statusFailed && parser.BodyEndsAtClose()) return Abandon();
    }
    HttpResponseParser::State state = parser.state();
    if (state == HttpResponseParser::State::kFailed) return Abandon();
    if (state == HttpResponseParser::State::kComplete) break;

    std::size_t got = 0;
    std::span<char> room = parser.BodyRoom(kBodyRoomBytes);
    bool straightIntoBody = !room.empty();
    if (!straightIntoBody) room = lineBuffer_;
    TcpSocket::ReceiveResult result = connection_.Receive(room, got, deadline);
    if (straightIntoBody) parser.BodyReceived(got);
    switch (result) {
      case TcpSocket::ReceiveResult::kData:
        if (!straightIntoBody) parser.Feed(std::string_view(room.data(), got));
        break;
      case TcpSocket::ReceiveResult::kClosed:
        peerClosed = true;
        parser.FeedEndOfStream();
        break;
      case TcpSocket::ReceiveResult::kTimedOut:
      case TcpSocket::ReceiveResult::kError:
        return Abandon();
    }
  }

  if (peerClosed || !parser.ConnectionReusable()) connection_.Close();
  connectionLastUsed_ = std::chrono::steady_clock::now();
  if (statusFailed) return std::nullopt;
  return parser.TakeBody();
}

// An answer broken off midway leaves the connection in an unknown place.
std::optional<std::string> HttpClient::Abandon() {
  connection_.Close();
  return std::nullopt;
}
