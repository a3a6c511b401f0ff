// The jar knows no public-suffix list; with one fixed server that only matters
// for a Domain attribute naming a suffix of its host, which it then accepts.
#include "cookie_jar.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "cookie_date.h"
#include "http_text.h"

namespace {

// Max-Age beyond this is as good as forever, and stays inside the clock's range.
constexpr std::int64_t kMaxAgeSeconds = 100LL * 365 * 24 * 3600;

bool IsIpAddress(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;  // IPv6
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.';
  });
}

// A control character other than HTAB (RFC 6265bis section 5.6). A cookie
// whose name or value holds one is ignored whole: sent back, a CR or a NUL
// would break our Cookie line, or make a server refuse every later request.
bool HoldsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7F;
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
  if (name.empty() || name.size() + value.size() > kMaxNameAndValueBytes) return;
  if (HoldsControlCharacter(name) || HoldsControlCharacter(value)) return;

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
    cookie.domain = std::move(*attributes.domain);
  } else {
    cookie.domain = std::move(host);
  }
  cookie.path = attributes.path ? std::move(*attributes.path) : CookieDefaultPath(requestPath);
  cookie.secure = attributes.secure;
  cookie.httpOnly = attributes.httpOnly;
  Keep(std::move(cookie), now);
}

// Storage as RFC 6265 section 5.3 says from step 11: a cookie replaces the
// one of the same identity and keeps its creation time; an expiry in the
// past (how a server deletes a cookie) stores nothing; past the cap the
// expired go, then the least recently used.
void CookieJar::Keep(Cookie cookie, Clock::time_point now) {
  cookie.creationOrder = nextCreationOrder_++;
  if (auto same = byIdentity_.find({cookie.name, cookie.domain, cookie.path}); same != byIdentity_.end()) {
    cookie.creationOrder = same->second->creationOrder;
    Erase(same->second);
  }
  if (cookie.persistent && cookie.expiry <= now) return;
  ByUse::iterator kept = byUse_.insert(byUse_.end(), std::move(cookie));
  byIdentity_.emplace(Identity{kept->name, kept->domain, kept->path}, kept);
  if (kept->persistent) kept->expiryEntry = byExpiry_.emplace(kept->expiry, kept);
  while (byUse_.size() > kMaxCookies) {
    bool expiredLeft = !byExpiry_.empty() && byExpiry_.begin()->first <= now;
    Erase(expiredLeft ? byExpiry_.begin()->second : byUse_.begin());
  }
}

void CookieJar::Erase(ByUse::iterator cookie) {
  byIdentity_.erase(Identity{cookie->name, cookie->domain, cookie->path});
  if (cookie->persistent) byExpiry_.erase(cookie->expiryEntry);
  byUse_.erase(cookie);
}

void CookieJar::DropExpired(Clock::time_point now) {
  while (!byExpiry_.empty() && byExpiry_.begin()->first <= now) Erase(byExpiry_.begin()->second);
}

std::size_t CookieJar::IdentityHash::operator()(const Identity& identity) const {
  std::hash<std::string_view> hash;
  std::size_t value = hash(identity.name);
  value = value * 31 + hash(identity.domain);
  return value * 31 + hash(identity.path);
}

// Each cookie takes "name=value" and, after the first, "; ". A single cookie
// always fits, as its name and value are within kMaxNameAndValueBytes.
void CookieJar::LeaveOutEarliestCreatedPastTheLimit(std::vector<ByUse::iterator>& cookies) {
  auto pairLength = [](ByUse::iterator cookie) { return cookie->name.size() + 1 + cookie->value.size(); };
  std::size_t length = 0;
  for (ByUse::iterator cookie : cookies) length += pairLength(cookie);
  if (!cookies.empty()) length += 2 * (cookies.size() - 1);
  if (length <= kMaxCookieHeaderValueBytes) return;

  // Those left out are the earliest created: all created before the first
  // one kept.
  std::vector<ByUse::iterator> byCreation = cookies;
  std::sort(byCreation.begin(), byCreation.end(), [](ByUse::iterator a, ByUse::iterator b) {
    return a->creationOrder < b->creationOrder;
  });
  std::size_t leftOut = 0;
  for (; length > kMaxCookieHeaderValueBytes; ++leftOut) {
    length -= pairLength(byCreation[leftOut]) + 2;  // while two or more are left
  }
  const std::uint64_t firstKept = byCreation[leftOut]->creationOrder;
  std::erase_if(cookies, [&](ByUse::iterator cookie) { return cookie->creationOrder < firstKept; });
}

std::string CookieJar::CookieHeaderFor(std::string_view requestHost, std::string_view path,
                                       Clock::time_point now) {
  std::string host = AsciiLowerCopy(requestHost);
  std::vector<ByUse::iterator> matching;
  for (auto cookie = byUse_.begin(); cookie != byUse_.end(); ++cookie) {
    if (cookie->secure) continue;  // our connection is never a secure one
    if (cookie->persistent && cookie->expiry <= now) continue;
    bool domainFits = cookie->hostOnly ? host == cookie->domain : CookieDomainMatches(host, cookie->domain);
    if (domainFits && CookiePathMatches(path, cookie->path)) matching.push_back(cookie);
  }
  std::sort(matching.begin(), matching.end(), [](ByUse::iterator a, ByUse::iterator b) {
    if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
    return a->creationOrder < b->creationOrder;
  });
  LeaveOutEarliestCreatedPastTheLimit(matching);
  std::string header;
  for (ByUse::iterator cookie : matching) {
    if (!header.empty()) header += "; ";
    header.append(cookie->name).append("=").append(cookie->value);
    byUse_.splice(byUse_.end(), byUse_, cookie);  // now the most recently used
  }
  return header;
}
