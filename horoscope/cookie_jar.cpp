// Our own small jar: the program depends on nothing beyond the standard
// library, and it needs only the RFC 6265 rules for one plain-HTTP server.
// It knows no public-suffix list; with one fixed server that only matters
// for a Domain attribute naming a suffix of its host, which it then accepts.
#include "cookie_jar.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "cookie_date.h"
#include "http_text.h"

namespace {

// A server cannot grow the jar without bound: past this many cookies the
// oldest go (RFC 6265 section 6.1 asks for at least 3000).
constexpr std::size_t kMaxCookies = 3000;

// Max-Age beyond this is as good as forever, and stays inside the clock's range.
constexpr std::int64_t kMaxAgeSeconds = 100LL * 365 * 24 * 3600;

bool IsIpAddress(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;  // IPv6
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.';
  });
}

struct Attributes {
  std::optional<CookieJar::Clock::time_point> maxAgeExpiry;
  std::optional<CookieJar::Clock::time_point> expires;
  std::optional<std::string> domain;
  std::optional<std::string> path;
  bool secure = false;
  bool httpOnly = false;
};

void ReadAttribute(std::string_view name, std::string_view value, std::string_view requestPath,
                   CookieJar::Clock::time_point now, Attributes& attributes) {
  if (EqualsIgnoringCase(name, "Expires")) {
    if (auto when = ParseCookieDate(value)) attributes.expires = when;
  } else if (EqualsIgnoringCase(name, "Max-Age")) {
    // An optional '-', then digits only; any other value is ignored. The
    // digits go to an unsigned type, so from_chars takes no sign of its own;
    // a number past its range is as long as kMaxAgeSeconds.
    bool negative = value.starts_with('-');
    std::string_view digits = negative ? value.substr(1) : value;
    std::uint64_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || end != digits.data() + digits.size()) return;
    std::int64_t seconds = error == std::errc::result_out_of_range
                               ? kMaxAgeSeconds
                               : static_cast<std::int64_t>(std::min<std::uint64_t>(number, kMaxAgeSeconds));
    if (negative || seconds == 0) attributes.maxAgeExpiry = CookieJar::Clock::time_point::min();
    else attributes.maxAgeExpiry = now + std::chrono::seconds(seconds);
  } else if (EqualsIgnoringCase(name, "Domain")) {
    if (value.empty()) return;  // undefined by the RFC, which says to ignore it
    if (value.front() == '.') value.remove_prefix(1);
    attributes.domain = AsciiLowerCopy(value);
  } else if (EqualsIgnoringCase(name, "Path")) {
    attributes.path = (value.empty() || value.front() != '/') ? CookieDefaultPath(requestPath) : std::string(value);
  } else if (EqualsIgnoringCase(name, "Secure")) {
    attributes.secure = true;
  } else if (EqualsIgnoringCase(name, "HttpOnly")) {
    attributes.httpOnly = true;
  }
}

}  // namespace

bool CookieDomainMatches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return !domain.empty() && host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.' && !IsIpAddress(host);
}

std::string CookieDefaultPath(std::string_view requestPath) {
  if (requestPath.empty() || requestPath.front() != '/') return "/";
  std::size_t lastSlash = requestPath.rfind('/');
  if (lastSlash == 0) return "/";
  return std::string(requestPath.substr(0, lastSlash));
}

bool CookiePathMatches(std::string_view requestPath, std::string_view cookiePath) {
  if (requestPath == cookiePath) return true;
  if (!requestPath.starts_with(cookiePath)) return false;
  return cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

void CookieJar::Store(std::string_view header, std::string_view requestHost, std::string_view requestPath,
                      Clock::time_point now) {
  std::size_t semicolon = header.find(';');
  std::string_view nameValue = header.substr(0, semicolon);
  std::string_view unparsed = semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon);
  std::size_t equals = nameValue.find('=');
  if (equals == std::string_view::npos) return;
  std::string_view name = TrimBlanks(nameValue.substr(0, equals));
  std::string_view value = TrimBlanks(nameValue.substr(equals + 1));
  if (name.empty()) return;

  Attributes attributes;
  while (!unparsed.empty()) {
    unparsed.remove_prefix(1);  // the ';'
    std::size_t next = unparsed.find(';');
    std::string_view av = unparsed.substr(0, next);
    unparsed = next == std::string_view::npos ? std::string_view() : unparsed.substr(next);
    std::size_t avEquals = av.find('=');
    std::string_view avName = TrimBlanks(av.substr(0, avEquals));
    std::string_view avValue = avEquals == std::string_view::npos ? std::string_view() : TrimBlanks(av.substr(avEquals + 1));
    ReadAttribute(avName, avValue, requestPath, now, attributes);
  }

  Cookie cookie;
  cookie.name = std::string(name);
  cookie.value = std::string(value);
  std::string host = AsciiLowerCopy(requestHost);
  if (attributes.maxAgeExpiry) {
    cookie.persistent = true;
    cookie.expiry = *attributes.maxAgeExpiry;
  } else if (attributes.expires) {
    cookie.persistent = true;
    cookie.expiry = *attributes.expires;
  }
  if (attributes.domain && !attributes.domain->empty()) {
    if (!CookieDomainMatches(host, *attributes.domain)) return;
    cookie.hostOnly = false;
    cookie.domain = *attributes.domain;
  } else {
    cookie.domain = host;
  }
  cookie.path = attributes.path ? *attributes.path : CookieDefaultPath(requestPath);
  cookie.secure = attributes.secure;
  cookie.httpOnly = attributes.httpOnly;
  cookie.creationOrder = nextCreationOrder_++;

  auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& old) {
    return old.name == cookie.name && old.domain == cookie.domain && old.path == cookie.path;
  });
  if (same != cookies_.end()) {
    cookie.creationOrder = same->creationOrder;
    cookies_.erase(same);
  }
  // An expiry in the past is how a server deletes a cookie.
  if (cookie.persistent && cookie.expiry <= now) return;
  cookies_.push_back(std::move(cookie));
  if (cookies_.size() > kMaxCookies) {
    cookies_.erase(std::min_element(cookies_.begin(), cookies_.end(), [](const Cookie& a, const Cookie& b) {
      return a.creationOrder < b.creationOrder;
    }));
  }
}

void CookieJar::DropExpired(Clock::time_point now) {
  std::erase_if(cookies_, [now](const Cookie& cookie) { return cookie.persistent && cookie.expiry <= now; });
}

std::string CookieJar::CookieHeaderFor(std::string_view requestHost, std::string_view path,
                                       Clock::time_point now) const {
  std::string host = AsciiLowerCopy(requestHost);
  std::vector<const Cookie*> matching;
  for (const Cookie& cookie : cookies_) {
    if (cookie.secure) continue;  // our connection is never a secure one
    if (cookie.persistent && cookie.expiry <= now) continue;
    bool domainFits = cookie.hostOnly ? host == cookie.domain : CookieDomainMatches(host, cookie.domain);
    if (domainFits && CookiePathMatches(path, cookie.path)) matching.push_back(&cookie);
  }
  std::sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
    if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
    return a->creationOrder < b->creationOrder;
  });
  std::string header;
  for (const Cookie* cookie : matching) {
    if (!header.empty()) header += "; ";
    header.append(cookie->name).append("=").append(cookie->value);
  }
  return header;
}
