// The cookie jar on any Set-Cookie values, with properties that hold for
// whatever the server sends:
//   - a Cookie header is empty or "name=value" pairs joined by "; ", one
//     pair per stored cookie at most, no pair holding a ";";
//   - the same values with "; Secure" added are stored but never sent,
//     since the connection is plain HTTP;
//   - the jar never holds more than its cap, however many cookies come;
//   - a plain cookie the server sets last is sent back for the same host
//     and path, whatever came before it;
//   - the matching rules agree with themselves: a host matches itself as a
//     domain, a path matches itself, and a request path matches its own
//     default cookie path.
//
// Input: lines; the first is the request host, the second the request path,
// every further line one Set-Cookie value. The last bytes (taken from the
// end) choose the clock.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "cookie_jar.h"

namespace {

void Expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "cookie jar: %s\n", what);
    std::abort();
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  lines.push_back(text.substr(from));
  return lines;
}

// A host name as the client has it from its base address: lower case
// letters, digits, dots and hyphens, never empty.
std::string HostFrom(std::string_view raw) {
  std::string host;
  for (char c : raw) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '-') {
      host.push_back(c);
    } else if (u >= 'A' && u <= 'Z') {
      host.push_back(static_cast<char>(u - 'A' + 'a'));
    }
  }
  return host.empty() ? "127.0.0.1" : host;
}

// A request path as the client sends it: "/lov/tom/" and a page name, or
// whatever the input gives that starts with "/".
std::string PathFrom(std::string_view raw) {
  if (raw.empty() || raw.front() != '/') return "/lov/tom/" + std::string(raw);
  return std::string(raw);
}

void CheckHeaderShape(const std::string& header, std::size_t stored) {
  if (header.empty()) return;
  std::size_t pairs = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = header.find("; ", from);
    const std::string_view pair =
        std::string_view(header).substr(from, end == std::string::npos ? std::string::npos
                                                                        : end - from);
    Expect(pair.find('=') != std::string_view::npos, "a pair without =");
    Expect(pair.find(';') == std::string_view::npos, "a pair holding ;");
    ++pairs;
    if (end == std::string::npos) break;
    from = end + 2;
  }
  Expect(pairs <= stored, "more pairs than stored cookies");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  // Any moment from 1970 to about 2106, in seconds.
  const CookieJar::Clock::time_point now{
      std::chrono::seconds(provider.ConsumeIntegral<std::uint32_t>())};
  const std::vector<std::string> lines = Lines(provider.ConsumeRemainingBytesAsString());
  const std::string host = HostFrom(lines[0]);
  const std::string path = PathFrom(lines.size() > 1 ? lines[1] : "");
  const std::vector<std::string> values(lines.begin() + (lines.size() > 1 ? 2 : 1),
                                        lines.end());

  Expect(CookieDomainMatches(host, host), "a host does not match itself");
  Expect(CookiePathMatches(path, path), "a path does not match itself");
  const std::string defaultPath = CookieDefaultPath(path);
  Expect(!defaultPath.empty() && defaultPath.front() == '/', "default path not absolute");
  Expect(CookiePathMatches(path, defaultPath), "a path does not match its default path");

  CookieJar plain;
  CookieJar secure;
  for (const std::string& value : values) {
    plain.Store(value, host, path, now);
    secure.Store(value + "; Secure", host, path, now);
  }
  Expect(plain.size() <= CookieJar::kMaxCookies && secure.size() <= CookieJar::kMaxCookies,
         "more cookies kept than the cap");
  plain.DropExpired(now);
  secure.DropExpired(now);
  CheckHeaderShape(plain.CookieHeaderFor(host, path, now), plain.size());
  CheckHeaderShape(plain.CookieHeaderFor(host, "/", now), plain.size());
  Expect(secure.CookieHeaderFor(host, path, now).empty(), "a secure cookie was sent");
  Expect(secure.CookieHeaderFor(host, "/", now).empty(), "a secure cookie was sent");

  // A later cookie of the same name, domain and path replaces any earlier one.
  plain.Store("orvessafz=last", host, path, now);
  const std::string header = plain.CookieHeaderFor(host, path, now);
  CheckHeaderShape(header, plain.size());
  const bool sent = header == "orvessafz=last" || header.rfind("orvessafz=last; ", 0) == 0 ||
                    header.find("; orvessafz=last; ") != std::string::npos ||
                    (header.size() > 16 &&
                     header.compare(header.size() - 16, 16, "; orvessafz=last") == 0);
  Expect(sent, "the last cookie set is not sent back");
  return 0;
}
