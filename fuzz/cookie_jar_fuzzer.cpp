// The cookie jar on any Set-Cookie values arriving over time, with
// properties that hold for whatever the server sends:
//   - a Cookie header is empty or "name=value" pairs joined by "; ", one
//     pair per stored cookie at most, no pair holding a ";", none with a
//     name and value over 4096 bytes, none holding a CR, LF or NUL (which
//     would break the request's Cookie line), and 8182 bytes at most in all
//     (a Cookie line of 8 KiB);
//   - the same values with "; Secure" added are stored but never sent,
//     since the connection is plain HTTP;
//   - the jar never holds more than its cap, however many cookies come;
//   - a plain cookie the server sets last is sent back for the same host
//     and path, whatever came before it, until its Max-Age runs out;
//   - the matching rules agree with themselves: a host matches itself as a
//     domain, a path matches itself, and a request path matches its own
//     default cookie path.
//
// Input: lines; the first is the request host, the second the request path,
// every further line a Set-Cookie value or, starting with "?", a request of
// the path after it, which sends (and so uses) cookies; a line that holds
// "orvessafz" is left out, as the target sets that name. The clock moves on
// a second before every line, or as many seconds as a line's "+N " prefix
// says (it stops in 2150), so that cookies expire and the least recently
// used are evicted. The last bytes (taken from the end) choose the clock's
// start and the last cookie's Max-Age.

#include <algorithm>
#include <charconv>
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

using Clock = CookieJar::Clock;

// The clock stops here: with the jar's longest Max-Age of 100 years added,
// it stays inside the system clock's range.
const Clock::time_point kLatestNow{std::chrono::sys_days{std::chrono::year(2150) / 1 / 1}};

// The name of the last cookie, which no line of the input may set.
constexpr std::string_view kOwnName = "orvessafz";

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

// How far the clock moves before the line: "+N " takes N seconds (up to a
// year) and is cut off the line; otherwise one second.
std::chrono::seconds TakeWait(std::string& line) {
  if (!line.starts_with('+')) return std::chrono::seconds(1);
  const std::size_t blank = line.find(' ');
  std::uint32_t seconds = 0;
  const auto [end, error] = std::from_chars(line.data() + 1, line.data() + std::min(blank, line.size()), seconds);
  if (error != std::errc() || end != line.data() + std::min(blank, line.size())) return std::chrono::seconds(1);
  line.erase(0, blank == std::string::npos ? line.size() : blank + 1);
  return std::chrono::seconds(seconds % (366 * 24 * 3600));
}

void CheckHeaderShape(const std::string& header, std::size_t stored) {
  Expect(header.size() <= CookieJar::kMaxCookieHeaderValueBytes, "a Cookie header over 8 KiB");
  Expect(header.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
         "a Cookie header holding CR, LF or NUL");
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
    Expect(pair.size() <= CookieJar::kMaxNameAndValueBytes + 1, "a name and value over 4096 bytes");
    ++pairs;
    if (end == std::string::npos) break;
    from = end + 2;
  }
  Expect(pairs <= stored, "more pairs than stored cookies");
}

bool HoldsPair(const std::string& header, const std::string& pair) {
  return header == pair || header.starts_with(pair + "; ") || header.ends_with("; " + pair) ||
         header.find("; " + pair + "; ") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  // Any moment from 1970 to about 2106, in seconds.
  Clock::time_point now{std::chrono::seconds(provider.ConsumeIntegral<std::uint32_t>())};
  const int lastMaxAge = provider.ConsumeIntegralInRange<int>(1, 1000);
  const std::vector<std::string> lines = Lines(provider.ConsumeRemainingBytesAsString());
  const std::string host = HostFrom(lines[0]);
  const std::string path = PathFrom(lines.size() > 1 ? lines[1] : "");

  Expect(CookieDomainMatches(host, host), "a host does not match itself");
  Expect(CookiePathMatches(path, path), "a path does not match itself");
  const std::string defaultPath = CookieDefaultPath(path);
  Expect(!defaultPath.empty() && defaultPath.front() == '/', "default path not absolute");
  Expect(CookiePathMatches(path, defaultPath), "a path does not match its default path");

  CookieJar plain;
  CookieJar secure;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    std::string line = lines[i];
    now = std::min(now + TakeWait(line), kLatestNow);
    if (line.find(kOwnName) != std::string::npos) continue;  // kept for the last cookie
    if (line.starts_with('?')) {
      const std::string asked = PathFrom(std::string_view(line).substr(1));
      CheckHeaderShape(plain.CookieHeaderFor(host, asked, now), plain.size());
      Expect(secure.CookieHeaderFor(host, asked, now).empty(), "a secure cookie was sent");
      continue;
    }
    plain.Store(line, host, path, now);
    secure.Store(line + "; Secure", host, path, now);
    Expect(plain.size() <= CookieJar::kMaxCookies && secure.size() <= CookieJar::kMaxCookies,
           "more cookies kept than the cap");
  }
  plain.DropExpired(now);
  secure.DropExpired(now);
  CheckHeaderShape(plain.CookieHeaderFor(host, path, now), plain.size());
  CheckHeaderShape(plain.CookieHeaderFor(host, "/", now), plain.size());
  Expect(secure.CookieHeaderFor(host, path, now).empty(), "a secure cookie was sent");
  Expect(secure.CookieHeaderFor(host, "/", now).empty(), "a secure cookie was sent");

  // A cookie set anew (its namesake deleted first, so it is the latest
  // created and never left out for length) is sent back until its Max-Age
  // runs out.
  plain.Store("orvessafz=; Max-Age=0", host, path, now);
  plain.Store("orvessafz=last; Max-Age=" + std::to_string(lastMaxAge), host, path, now);
  const std::string header = plain.CookieHeaderFor(host, path, now);
  CheckHeaderShape(header, plain.size());
  Expect(HoldsPair(header, "orvessafz=last"), "the last cookie set is not sent back");
  const auto lastMoment = now + std::chrono::seconds(lastMaxAge - 1);
  Expect(HoldsPair(plain.CookieHeaderFor(host, path, lastMoment), "orvessafz=last"),
         "the last cookie set is not sent back before its Max-Age runs out");
  const auto runOut = now + std::chrono::seconds(lastMaxAge);
  Expect(!HoldsPair(plain.CookieHeaderFor(host, path, runOut), "orvessafz=last"),
         "the last cookie set is sent after its Max-Age ran out");
  plain.DropExpired(runOut);
  Expect(!HoldsPair(plain.CookieHeaderFor(host, path, runOut), "orvessafz=last"),
         "an expired cookie survives DropExpired");
  return 0;
}
