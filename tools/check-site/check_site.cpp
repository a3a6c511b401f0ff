// check_site BASE_ADDRESS: fetches the love horoscope page of every sign from
// a horoscope server with the program's own client and extraction, and says
// per sign whether a user would see a horoscope. Exit 0 when all twelve do.
//
// Run it through tools/check-site.sh, which builds it first.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "base_address.h"
#include "horoscope_fetch.h"
#include "text_extraction.h"
#include "zodiac_calendar.h"

namespace {

constexpr const char* kMarker = "begin-->";

// What a user would get from one page: empty when all is well, else why not.
std::string Problem(const std::string& page) {
  if (page.empty())
    return "no page: no connection, an answer other than a plain success, or an empty body";
  if (page.find(kMarker) == std::string::npos)
    return "the page has no \"" + std::string(kMarker) + "\" before its text";
  if (ExtractHoroscopeText(page).empty()) return "the page's horoscope text is empty";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_site BASE_ADDRESS   (e.g. http://www.orvessa.ru)\n");
    return 2;
  }
  const std::string base = argv[1];
  const bool address_ok = ParseBaseAddress(base).has_value();
  // Made only for an address it can use; for any other it is never asked.
  std::optional<HoroscopeFetch> fetch;
  if (address_ok) fetch.emplace(base);

  int failures = 0;
  for (int i = 0; i < 12; ++i) {
    const std::string page_name = SignPageName(static_cast<ZodiacSign>(i));
    std::string problem = "not a horoscope address: http://host or http://host:port, no path";
    std::size_t characters = 0;
    if (fetch) {
      std::string page = fetch->FetchHoroscopePage(page_name);
      problem = Problem(page);
      if (problem.empty()) characters = ExtractHoroscopeText(page).size();
    }
    if (problem.empty()) {
      std::printf("ok    %-17s %zu characters of horoscope\n", page_name.c_str(), characters);
    } else {
      std::printf("FAIL  %-17s %s\n", page_name.c_str(), problem.c_str());
      ++failures;
    }
  }
  std::printf("%s/lov/tom/: %d of 12 signs give a horoscope\n", base.c_str(), 12 - failures);
  return failures == 0 ? 0 : 1;
}
