#pragma once
// The bounds of one horoscope fetch. The fetch runs on the window's only
// thread, so every wait is bounded: a silent or dribbling server cannot keep
// the window frozen longer than these allow.

#include <chrono>
#include <cstddef>

// A status, header, chunk-size or trailer line with more bytes than this
// before its line feed (its carriage return counted) makes the fetch fail.
inline constexpr std::size_t kMaxHttpLineLength = 16384;

// All status and header lines of one answer together (interim "100
// Continue" blocks included): a server cannot fill memory with headers.
inline constexpr std::size_t kMaxHttpHeaderBytes = 1024 * 1024;

struct FetchLimits {
  // Opening the TCP connection, per address tried.
  std::chrono::milliseconds connectTimeout{10'000};
  // From the first byte of the request sent to the last byte of the answer read.
  std::chrono::milliseconds exchangeTimeout{30'000};
  // A body longer than this fails; exactly this many bytes is fine.
  std::size_t maxBodyBytes = 8 * 1024 * 1024;
};

inline constexpr FetchLimits kDefaultFetchLimits{};
