#pragma once
// The horoscope pages as the forecast engine asks for them, fetched over
// HTTP. The engine owns the interface it calls and the HTTP client knows
// nothing of the engine: the two meet here, in the layer that puts the
// program together, so that dependencies only ever point down (window, then
// forecast, then horoscope) and the engine links no sockets.

#include <string>
#include <utility>

#include "horoscope_fetch.h"
#include "horoscope_page_source.h"

class FetchedPages final : public HoroscopePageSource {
 public:
  // baseAddress: "http://host" or "http://host:port", no path, no closing slash.
  explicit FetchedPages(std::string baseAddress) : fetch_(std::move(baseAddress)) {}

  std::string FetchHoroscopePage(const std::string& pageName) override {
    return fetch_.FetchHoroscopePage(pageName);
  }

 private:
  HoroscopeFetch fetch_;
};
