// The horoscope source against a real nginx serving the bundled sample site
// (tests/nginx/nginx.conf.in). ./test.sh starts that nginx on a free loopback
// port and puts its address in ORVESSA_NGINX_ADDRESS.
//
// The client always asks for "/lov/tom/" + page name, so the server's other
// answers (chunked, cookies, redirect, connection number) live under page
// names of their own below /lov/tom/.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "horoscope_fetch.h"
#include "text_extraction.h"
#include "zodiac_calendar.h"

namespace {

// What the information label shows first for each sign, Aries to Pisces:
// every sample horoscope opens by addressing its sign.
const char* const kOpeningWords[12] = {
    "Овен, ",   "Телец, ",    "Близнецы, ", "Рак, ",     "Лев, ",     "Дева, ",
    "Весы, ",   "Скорпион, ", "Стрелец, ",  "Козерог, ", "Водолей, ", "Рыбы, ",
};

// The information label holds about this many characters.
constexpr std::size_t kLabelCapacity = 900;

class NginxIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* address = std::getenv("ORVESSA_NGINX_ADDRESS");
    if (address == nullptr || *address == '\0') {
      GTEST_SKIP() << "ORVESSA_NGINX_ADDRESS is not set: run ./test.sh, which starts "
                      "nginx with tests/nginx/nginx.conf.in and sets it";
    }
    address_ = address;
  }

  std::string address_;
};

TEST_F(NginxIntegration, EverySignsPageGivesItsHoroscope) {
  HoroscopeFetch fetch(address_);
  for (int index = 0; index < 12; ++index) {
    const std::string page = SignPageName(static_cast<ZodiacSign>(index));
    SCOPED_TRACE(page);
    const std::string body = fetch.FetchHoroscopePage(page);
    ASSERT_FALSE(body.empty());
    const std::string text = ExtractHoroscopeText(body);
    EXPECT_EQ(text.rfind(kOpeningWords[index], 0), 0u) << text;
    EXPECT_LE(text.size(), kLabelCapacity);
    // The paragraphs stay apart: the line break before each "<p>" is kept.
    EXPECT_NE(text.find("\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('<'), std::string::npos) << text;
  }
}

TEST_F(NginxIntegration, ChunkedPageIsTheSameAsTheOneWithContentLength) {
  HoroscopeFetch fetch(address_);
  for (int index = 0; index < 12; ++index) {
    const std::string page = SignPageName(static_cast<ZodiacSign>(index));
    SCOPED_TRACE(page);
    const std::string plain = fetch.FetchHoroscopePage(page);
    const std::string chunked = fetch.FetchHoroscopePage("chunked/" + page);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(chunked, plain);
  }
}

TEST_F(NginxIntegration, OneClientKeepsItsConnectionBetweenFetches) {
  HoroscopeFetch fetch(address_);
  const std::string first = fetch.FetchHoroscopePage("connection.html");
  ASSERT_EQ(first.rfind("connection=", 0), 0u) << first;
  EXPECT_FALSE(fetch.FetchHoroscopePage("leo.html").empty());
  EXPECT_EQ(fetch.FetchHoroscopePage("connection.html"), first);

  // A second client opens a connection of its own, so the number above is
  // really the connection's and not some constant.
  HoroscopeFetch other(address_);
  const std::string second = other.FetchHoroscopePage("connection.html");
  ASSERT_EQ(second.rfind("connection=", 0), 0u) << second;
  EXPECT_NE(second, first);
}

TEST_F(NginxIntegration, NotFoundAndRedirectGiveAnEmptyPage) {
  HoroscopeFetch fetch(address_);
  // nginx sends an HTML body with both; the program must not show it.
  EXPECT_EQ(fetch.FetchHoroscopePage("no-such-sign.html"), "");
  // moved.html points at aries.html; following it would give that page.
  EXPECT_EQ(fetch.FetchHoroscopePage("moved.html"), "");
  // The client is ready for the next fetch after both.
  EXPECT_FALSE(fetch.FetchHoroscopePage("aries.html").empty());
}

TEST_F(NginxIntegration, CookieSetByTheServerComesBackOnTheNextFetch) {
  HoroscopeFetch fetch(address_);
  EXPECT_EQ(fetch.FetchHoroscopePage("cookie-echo.html"), "cookie=[]");
  EXPECT_FALSE(fetch.FetchHoroscopePage("cookie/pisces.html").empty());
  EXPECT_EQ(fetch.FetchHoroscopePage("cookie-echo.html"), "cookie=[orvessa_visit=moon42]");
  EXPECT_FALSE(fetch.FetchHoroscopePage("pisces.html").empty());
  EXPECT_EQ(fetch.FetchHoroscopePage("cookie-echo.html"), "cookie=[orvessa_visit=moon42]");

  // Cookies live only as long as their client: a new run starts without.
  HoroscopeFetch nextRun(address_);
  EXPECT_EQ(nextRun.FetchHoroscopePage("cookie-echo.html"), "cookie=[]");
}

}  // namespace
