#pragma once
// The cookies that answers set, kept in memory for the life of one client,
// as RFC 6265 section 5 says: parsing of Set-Cookie (5.2), storage (5.3) and
// the Cookie header of a request (5.4). The connection is plain HTTP, so a
// cookie marked Secure is stored but never sent.

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <utility>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CookieJar {
 public:
  using Clock = std::chrono::system_clock;

  // The jar serves one server, so this is the cap for its host, as browsers
  // keep 150 to 180 cookies a domain (RFC 6265 section 6.1 asks for 50 at
  // least). Past it, the expired go first and then the least recently used
  // (section 5.3, step 12).
  static constexpr std::size_t kMaxCookies = 180;

  // Browsers' limits, from the least that RFC 6265 section 6.1 asks a client
  // to keep. A cookie whose name and value together are longer is ignored,
  // and leaves a namesake already kept as it is.
  static constexpr std::size_t kMaxNameAndValueBytes = 4096;
  // The whole Cookie line of a request, "Cookie: " and the closing CRLF
  // included, stays within 8 KiB: the one header line that servers such as
  // nginx take by default. So the header value is at most 8182 bytes.
  static constexpr std::size_t kMaxCookieLineBytes = 8192;
  static constexpr std::size_t kMaxCookieHeaderValueBytes =
      kMaxCookieLineBytes - std::string_view("Cookie: \r\n").size();

  CookieJar() = default;
  // Its indexes point into its own list, so a copy's would point into
  // this jar's.
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  // One Set-Cookie (or Set-Cookie2) header value, from an answer to a
  // request for requestPath on requestHost. Ignored when it is malformed,
  // its name or value holds a control character other than HTAB, or its
  // Domain does not cover the host.
  void Store(std::string_view setCookieHeaderValue, std::string_view requestHost,
             std::string_view requestPath, Clock::time_point now);

  // Forgets the cookies whose expiry time is not after now.
  void DropExpired(Clock::time_point now);

  // "name=value" pairs joined by "; " for a request of path on host: longer
  // paths first, then the earlier created; empty when no cookie matches.
  // When they would pass kMaxCookieHeaderValueBytes, the earliest created
  // are left out until the rest fit, in the same order. The cookies sent
  // count as used at now; those left out do not.
  std::string CookieHeaderFor(std::string_view host, std::string_view path, Clock::time_point now);

  std::size_t size() const { return byUse_.size(); }

 private:
  struct Cookie;
  using ByUse = std::list<Cookie>;  // an incomplete element type is fine for a list
  using ByExpiry = std::multimap<Clock::time_point, ByUse::iterator>;
  struct Cookie {
    // Name, domain (lower case, no leading dot) and path are the cookie's
    // identity: a new one with the same three replaces it.
    std::string name;
    std::string domain;
    std::string path;
    std::string value;
    bool hostOnly = true;
    bool persistent = false;
    Clock::time_point expiry;
    bool secure = false;
    bool httpOnly = false;
    std::uint64_t creationOrder = 0;  // creation times alike in one clock tick stay ordered
    ByExpiry::iterator expiryEntry;   // persistent cookies only
  };
  // The identity as views into a stored cookie (list nodes never move) or
  // into a Set-Cookie value being stored, so a lookup copies nothing.
  struct Identity {
    std::string_view name;
    std::string_view domain;
    std::string_view path;
    bool operator==(const Identity&) const = default;
  };
  struct IdentityHash {
    std::size_t operator()(const Identity& identity) const;
  };

  void Keep(Cookie cookie, Clock::time_point now);
  static void LeaveOutEarliestCreatedPastTheLimit(std::vector<ByUse::iterator>& cookies);
  void Erase(ByUse::iterator cookie);

  // Least recently stored or sent first: the order of use stands for the
  // last-access time, as the system clock may be set back meanwhile.
  // Finding a cookie's namesake, marking it used and evicting one all take
  // constant time, so an answer full of Set-Cookie lines costs time in
  // proportion to their number.
  ByUse byUse_;
  std::unordered_map<Identity, ByUse::iterator, IdentityHash> byIdentity_;
  ByExpiry byExpiry_;  // persistent cookies, soonest expiry first
  std::uint64_t nextCreationOrder_ = 0;
};

// The matching rules of RFC 6265 section 5.1.3 and 5.1.4, for the jar and its tests.
// host and domain in lower case.
bool CookieDomainMatches(std::string_view host, std::string_view domain);
std::string CookieDefaultPath(std::string_view requestPath);
bool CookiePathMatches(std::string_view requestPath, std::string_view cookiePath);
