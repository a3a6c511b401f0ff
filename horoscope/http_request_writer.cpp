#include "http_request_writer.h"

std::string WriteHoroscopeRequest(std::string_view path, const ServerAddress& server,
                                  std::string_view cookieHeaderValue) {
  // An IPv6 literal goes in brackets, as in the address.
  bool ipv6 = server.host.find(':') != std::string::npos;
  std::string host;
  if (ipv6) host += '[';
  host += server.host;
  if (ipv6) host += ']';
  if (server.port != 80) host.append(":").append(std::to_string(server.port));

  std::string request;
  request.reserve(160 + path.size() + host.size() + cookieHeaderValue.size());
  request.append("GET ").append(path).append(" HTTP/1.1\r\n");
  // A GET carries no body, but the program sends this line with every
  // request, and the server expects it.
  request.append("Content-Type: text/html\r\n");
  request.append("Host: ").append(host).append("\r\n");
  request.append("Accept: text/html, */*\r\n");
  request.append("User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n");
  if (!cookieHeaderValue.empty()) request.append("Cookie: ").append(cookieHeaderValue).append("\r\n");
  request.append("\r\n");
  return request;
}
