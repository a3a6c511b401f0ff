#pragma once
// The horoscope pages as a forecast run of the window gets them: from the
// program's source while the window is open, and none at all once it has
// been closed. A close that the run handles among its pending events then
// ends the run at once, as a failed download that shows nothing, instead of
// holding the closed program until the server answers or the fetch's bound
// runs out.

#include <functional>
#include <string>
#include <utility>

#include "horoscope_page_source.h"

class PagesWhileOpen final : public HoroscopePageSource {
 public:
  PagesWhileOpen(HoroscopePageSource& pages, std::function<bool()> windowIsOpen)
      : pages_(pages), windowIsOpen_(std::move(windowIsOpen)) {}

  std::string FetchHoroscopePage(const std::string& pageName) override {
    return windowIsOpen_() ? pages_.FetchHoroscopePage(pageName) : std::string();
  }

 private:
  HoroscopePageSource& pages_;
  std::function<bool()> windowIsOpen_;
};
