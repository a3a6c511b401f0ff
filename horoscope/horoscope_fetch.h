#pragma once
// The program's one HTTP client for horoscope pages: a GET of
// base address + "/lov/tom/" + page name over plain HTTP/1.1, with the
// connection and the cookies kept for the life of the object.

#include <memory>
#include <string>

#include "fetch_limits.h"
#include "host_lookup.h"

class HoroscopeFetch {
 public:
  // baseAddress: "http://host" or "http://host:port", no path, no closing slash.
  explicit HoroscopeFetch(std::string baseAddress);
  // With other bounds and another name lookup, for tests.
  HoroscopeFetch(std::string baseAddress, FetchLimits limits, FamilyLookup lookup = LookUpWithSystem);
  ~HoroscopeFetch();
  HoroscopeFetch(const HoroscopeFetch&) = delete;
  HoroscopeFetch& operator=(const HoroscopeFetch&) = delete;

  // The page body byte for byte, or an empty text for any failure. Never throws.
  std::string FetchHoroscopePage(const std::string& pageName);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
