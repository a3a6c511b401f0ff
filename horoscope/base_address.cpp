/*
 * Cuts a server address into scheme, host and port from left to right, each step working on what
 * the one before left over. The first part that does not fit refuses the whole text, so a caller
 * never gets a half-filled address.
 */
#include "base_address.h"

#include <charconv>

#include "http_text.h"

std::optional<ServerAddress> ParseBaseAddress(std::string_view text) {
  constexpr std::string_view kScheme = "http://";
  if (text.size() < kScheme.size() || !EqualsIgnoringCase(text.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  text.remove_prefix(kScheme.size());

  ServerAddress address;
  std::string_view rest;
  if (!text.empty() && text.front() == '[') {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    address.host = std::string(text.substr(1, close - 1));
    rest = text.substr(close + 1);
  } else {
    std::size_t colon = text.find(':');
    address.host = std::string(text.substr(0, colon));
    // The colon stays in rest: "host" leaves rest empty and keeps port 80, while "host:" leaves
    // ":" and is refused below.
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
  }
  if (address.host.empty()) return std::nullopt;
  for (char c : address.host) {
    if (c == '/' || c == '?' || c == '#' || c == '@' || c == ' ' || c == '\r' || c == '\n') {
      return std::nullopt;
    }
  }

  if (rest.empty()) return address;
  // One to five digits, nothing else: from_chars takes no sign for an
  // unsigned type, and the whole rest must be the number.
  if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return std::nullopt;
  std::string_view digits = rest.substr(1);
  unsigned port = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (port == 0 || port > 65535) return std::nullopt;
  address.port = static_cast<std::uint16_t>(port);
  return address;
}
