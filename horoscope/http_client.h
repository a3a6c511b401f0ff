#pragma once
// A small HTTP/1.1 client for GETs to one server: it keeps its connection
// and its cookies between requests, sends each request once (no retries,
// no redirects) and bounds the whole of each request's wait.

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
  HttpClient(ServerAddress server, FetchLimits limits, HostResolver resolver);

  // The body of a 2xx answer (204: empty) to a GET of path, or nothing for
  // any failure: no connection, a time-out, another status, a broken answer.
  std::optional<std::string> Get(std::string_view path);

 private:
  bool Connect(SteadyTime deadline);
  std::optional<std::string> Exchange(std::string_view path, SteadyTime deadline);
  std::optional<std::string> Abandon();

  ServerAddress server_;
  FetchLimits limits_;
  HostResolver resolver_;
  TcpSocket connection_;
  CookieJar cookies_;
  std::vector<char> lineBuffer_;  // kept between fetches: allocated once
};
