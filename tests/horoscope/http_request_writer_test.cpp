// The request as the server sees it, and the base addresses it comes from.
#include "http_request_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "base_address.h"
#include "cookie_jar.h"

namespace {

// An empty cookie string must produce no Cookie line at all, and port 80 must not appear in Host.
// Comparing the whole text also pins the order of the headers and the blank line that ends them.
TEST(HttpRequestWriter, PageRequestOnTheDefaultPort) {
  EXPECT_EQ(WriteHoroscopeRequest("/lov/tom/aries.html", {"horo.example", 80}, ""),
            "GET /lov/tom/aries.html HTTP/1.1\r\n"
            "Content-Type: text/html\r\n"
            "Host: horo.example\r\n"
            "Accept: text/html, */*\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
            "\r\n");
}

TEST(HttpRequestWriter, OtherPortAndCookies) {
  EXPECT_EQ(WriteHoroscopeRequest("/lov/tom/pisces.html", {"horo.example", 8047}, "a=1; b=2"),
            "GET /lov/tom/pisces.html HTTP/1.1\r\n"
            "Content-Type: text/html\r\n"
            "Host: horo.example:8047\r\n"
            "Accept: text/html, */*\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
            "Cookie: a=1; b=2\r\n"
            "\r\n");
}

// ServerAddress holds the IPv6 host without brackets, so the writer has to add them; otherwise the
// colon before 8080 would look like part of the address.
TEST(HttpRequestWriter, Ipv6HostInBrackets) {
  std::string request = WriteHoroscopeRequest("/x", {"::1", 8080}, "");
  EXPECT_NE(request.find("\r\nHost: [::1]:8080\r\n"), std::string::npos) << request;
}

// The Cookie line a server receives after answers that set big cookies:
// never longer than 8 KiB, "Cookie: " and CRLF included.
TEST(HttpRequestWriter, CookieLineFromTheJarWithin8KiB) {
  struct Row {
    const char* what;
    int cookies;
    std::size_t valueLength;
    std::size_t lineLength;  // 0: no Cookie line
  };
  // Each pair is "cNN=" and the value: two pairs of 4090 bytes with "; "
  // between them are 8182, the most a line of 8192 holds.
  for (const Row& row : {Row{"sixty of 16,000 bytes are ignored", 60, 16000, 0},
                         Row{"two that fill the line exactly", 2, 4086, 8192},
                         Row{"sixty of 4,000 bytes, the latest two sent", 60, 4000, 8 + 2 * 4004 + 2 + 2},
                         Row{"three that need one left out", 3, 4087, 8 + 4091 + 2}}) {
    CookieJar jar;
    // One instant serves both storing and looking up, so the result can't depend on how long the
    // loop takes.
    const auto now = CookieJar::Clock::now();
    for (int i = 0; i < row.cookies; ++i) {
      // Numbering from 10 keeps each name three characters long, c10 to c69 for sixty cookies, so
      // a pair is valueLength + 4 bytes. With 4086 that is 4090, and the line is 8 + 4090 + 2 +
      // 4090 + 2 = 8192. With 4087 two pairs would need 8194, so one is sent.
      jar.Store("c" + std::to_string(10 + i) + "=" + std::string(row.valueLength, 'v'), "horo.example",
                "/lov/tom/aries.html", now);
    }
    const std::string request = WriteHoroscopeRequest(
        "/lov/tom/leo.html", {"horo.example", 80}, jar.CookieHeaderFor("horo.example", "/lov/tom/leo.html", now));
    const std::size_t start = request.find("\r\nCookie: ");
    if (row.lineLength == 0) {
      EXPECT_EQ(start, std::string::npos) << row.what;
      continue;
    }
    ASSERT_NE(start, std::string::npos) << row.what;
    // start points at the CR before the Cookie line, so the search begins two bytes later to find
    // the line's own end. Adding 2 counts that CRLF, and subtracting 2 below drops the leading
    // one.
    const std::size_t end = request.find("\r\n", start + 2) + 2;
    EXPECT_EQ(end - start - 2, row.lineLength) << row.what;
    EXPECT_LE(end - start - 2, CookieJar::kMaxCookieLineBytes) << row.what;
    EXPECT_TRUE(request.ends_with("\r\n\r\n")) << row.what;
  }
}

// An expected value of nullopt means that the text must be refused.
struct AddressCase {
  const char* text;
  std::optional<ServerAddress> expected;
};

TEST(BaseAddress, Parsing) {
  // The scheme matches in either case and a missing port becomes 80. A port is digits only, from 1
  // to 65535: 080 passes as 80, while a sign, a space or an empty port is refused. Even a lone
  // slash after the host is refused.
  const AddressCase cases[] = {
      {"http://horo.example", ServerAddress{"horo.example", 80}},
      {"HTTP://horo.example:8047", ServerAddress{"horo.example", 8047}},
      {"http://127.0.0.1:80", ServerAddress{"127.0.0.1", 80}},
      {"http://[::1]:9000", ServerAddress{"::1", 9000}},
      {"http://h:65535", ServerAddress{"h", 65535}},
      {"https://horo.example", std::nullopt},
      {"horo.example", std::nullopt},
      {"http://", std::nullopt},
      {"http://:80", std::nullopt},
      {"http://horo.example/", std::nullopt},
      {"http://horo.example:0", std::nullopt},
      {"http://horo.example:65536", std::nullopt},
      {"http://horo.example:8x", std::nullopt},
      {"http://horo.example:+80", std::nullopt},
      {"http://horo.example:-80", std::nullopt},
      {"http://horo.example: 80", std::nullopt},
      {"http://horo.example:080", ServerAddress{"horo.example", 80}},
      {"http://horo.example:123456", std::nullopt},
      {"http://horo.example:", std::nullopt},
      {"http://user@horo.example", std::nullopt},
      {"http://bad host", std::nullopt},
  };
  for (const AddressCase& c : cases) {
    std::optional<ServerAddress> parsed = ParseBaseAddress(c.text);
    // Checked first and fatally, because the comparisons below dereference c.expected whenever
    // parsed has a value.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->host, c.expected->host) << c.text;
      EXPECT_EQ(parsed->port, c.expected->port) << c.text;
    }
  }
}

}  // namespace
