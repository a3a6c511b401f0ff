#pragma once
// A small HTTP/1.1 client for GETs to one server: it keeps its connection
// and its cookies between requests, sends each request once (no retries,
// no redirects) and bounds the whole of each request's wait.
//
// The client, its response parser and its cookie jar are written here
// rather than taken from a library: the program depends on nothing beyond
// the standard library and the platform's sockets, and it must send the
// horoscope server exactly the request it expects, header for header, and
// treat every answer by the fetch's own rules (no redirect followed, no
// retry, every wait bounded, cookies by RFC 6265 for one plain-HTTP server).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base_address.h"
#include "cookie_jar.h"
#include "fetch_limits.h"
#include "host_lookup.h"
#include "socket.h"

class HttpClient {
 public:
  HttpClient(ServerAddress server, FetchLimits limits, FamilyLookup lookup);

  // The body of a 2xx answer (204: empty) to a GET of path, or nothing for
  // any failure: no connection, a time-out, another status, a broken answer.
  std::optional<std::string> Get(std::string_view path);

 private:
  bool Connect(SteadyTime deadline);
  std::optional<std::string> Exchange(std::string_view path, SteadyTime deadline);
  std::optional<std::string> Abandon();

  ServerAddress server_;
  FetchLimits limits_;
  FamilyLookup lookup_;
  TcpSocket connection_;
  SteadyTime connectionLastUsed_;  // when the kept connection's last answer ended
  CookieJar cookies_;
  std::vector<char> lineBuffer_;  // kept between fetches: allocated once
};
