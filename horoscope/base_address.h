#pragma once
// The horoscope server's address as the build gives it: "http://host" or
// "http://host:port", no path. Plain HTTP only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ServerAddress {
  std::string host;  // as written; an IPv6 literal without its brackets
  std::uint16_t port = 80;
};

// Nothing when the text is not such an address (another scheme, a path,
// an empty host, a port that is not 1 to 65535).
std::optional<ServerAddress> ParseBaseAddress(std::string_view baseAddress);
