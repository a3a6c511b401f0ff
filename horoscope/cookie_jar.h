#pragma once
// The cookies that answers set, kept in memory for the life of one client,
// as RFC 6265 section 5 says: parsing of Set-Cookie (5.2), storage (5.3) and
// the Cookie header of a request (5.4). The connection is plain HTTP, so a
// cookie marked Secure is stored but never sent.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CookieJar {
 public:
  using Clock = std::chrono::system_clock;

  // One Set-Cookie (or Set-Cookie2) header value, from an answer to a
  // request for requestPath on requestHost. Ignored when it is malformed
  // or its Domain does not cover the host.
  void Store(std::string_view setCookieHeaderValue, std::string_view requestHost,
             std::string_view requestPath, Clock::time_point now);

  // Forgets the cookies whose expiry time is not after now.
  void DropExpired(Clock::time_point now);

  // "name=value" pairs joined by "; " for a request of path on host: longer
  // paths first, then the earlier created; empty when no cookie matches.
  std::string CookieHeaderFor(std::string_view host, std::string_view path,
                              Clock::time_point now) const;

  std::size_t size() const { return cookies_.size(); }

 private:
  struct Cookie {
    std::string name;
    std::string value;
    std::string domain;  // lower case, no leading dot
    std::string path;
    bool hostOnly = true;
    bool persistent = false;
    Clock::time_point expiry;
    bool secure = false;
    bool httpOnly = false;
    std::uint64_t creationOrder = 0;  // creation times alike in one clock tick stay ordered
  };

  std::vector<Cookie> cookies_;
  std::uint64_t nextCreationOrder_ = 0;
};

// The matching rules of RFC 6265 section 5.1.3 and 5.1.4, for the jar and its tests.
// host and domain in lower case.
bool CookieDomainMatches(std::string_view host, std::string_view domain);
std::string CookieDefaultPath(std::string_view requestPath);
bool CookiePathMatches(std::string_view requestPath, std::string_view cookiePath);
