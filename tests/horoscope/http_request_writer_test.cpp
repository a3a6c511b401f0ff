// The request as the server sees it, and the base addresses it comes from.
#include "http_request_writer.h"

#include <gtest/gtest.h>

#include "base_address.h"

namespace {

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

TEST(HttpRequestWriter, Ipv6HostInBrackets) {
  std::string request = WriteHoroscopeRequest("/x", {"::1", 8080}, "");
  EXPECT_NE(request.find("\r\nHost: [::1]:8080\r\n"), std::string::npos) << request;
}

struct AddressCase {
  const char* text;
  std::optional<ServerAddress> expected;
};

TEST(BaseAddress, Parsing) {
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
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->host, c.expected->host) << c.text;
      EXPECT_EQ(parsed->port, c.expected->port) << c.text;
    }
  }
}

}  // namespace
