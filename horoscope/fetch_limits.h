#pragma once
// The bounds of one horoscope fetch. The fetch runs on the window's only
// thread, so every wait is bounded: a silent name server, a network that
// drops packets or a silent or dribbling server cannot keep the window
// frozen longer than these allow.

#include <chrono>
#include <cstddef>

// A status, header, chunk-size or trailer line with more bytes than this
// before its line feed (its carriage return counted) makes the fetch fail.
inline constexpr std::size_t kMaxHttpLineLength = 16384;

// All status, header and trailer lines of one answer together (interim
// "100 Continue" blocks included): a server cannot fill memory with
// headers, nor hold the fetch to its time bound with endless trailers.
inline constexpr std::size_t kMaxHttpHeaderBytes = 1024 * 1024;

struct FetchLimits {
  // The whole fetch: the name lookup, the connect and the exchange
  // together. A fetch that reaches it fails.
  std::chrono::milliseconds totalTimeout{15'000};
  // The name lookup on its own, inside the total: a name server that does
  // not answer costs this much, not the system resolver's retries.
  std::chrono::milliseconds lookupTimeout{5'000};
  // How long connecting waits for the AAAA answer once the A answer has
  // come (RFC 8305 section 3, the resolution delay); the AAAA answer that
  // comes later still joins the connects.
  std::chrono::milliseconds resolutionDelay{50};
  // How long one connect attempt has to itself before the next address is
  // tried alongside it (RFC 8305 section 5 recommends 250 ms).
  std::chrono::milliseconds connectAttemptDelay{250};
  // A kept connection idle longer than this is closed and a new one made
  // for the next fetch. Servers forget idle connections after a while
  // (nginx after 75 s, others sooner), and so do NATs and a laptop that
  // slept; when the close or reset that says so is lost, a request on the
  // old connection fails, and the fetch sends each request once. Below the
  // common 75 s, so a connection is given up before most servers do.
  std::chrono::milliseconds keptConnectionMaxIdle{60'000};
  // A body longer than this fails; exactly this many bytes is fine.
  std::size_t maxBodyBytes = 8 * 1024 * 1024;
};

inline constexpr FetchLimits kDefaultFetchLimits{};
