// FetchHoroscopePage against a scripted server on loopback: what goes on
// the wire, and what the caller gets back for each kind of answer.
#include "horoscope_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cookie_jar.h"
#include "loopback_listener.h"
#include "scripted_lookups.h"
#include "scripted_server.h"
#include "socket.h"

namespace {

using namespace std::chrono_literals;

// Generous bounds, so that a slow machine or Wine never trips them; the
// tests of the bounds themselves set short ones.
FetchLimits TestLimits() {
  FetchLimits limits;
  // Only the bound on the whole fetch is set here. Every other limit keeps the value a FetchLimits
  // starts with, and a test that needs another one changes its own copy.
  limits.totalTimeout = 10s;
  return limits;
}

// Tests compare the received bytes with this whole string, so the order, case and spacing of the
// headers all count. The Cookie line comes last, after User-Agent, and an empty cookie leaves out
// the line altogether: RequestFor("leo.html", host, "a=1; b=2") ends in "Cookie: a=1;
// b=2\r\n\r\n", while RequestFor("leo.html", host) ends straight after the User-Agent line with
// the blank one.
std::string RequestFor(const std::string& page, const std::string& host, const std::string& cookie = "") {
  return "GET /lov/tom/" + page + " HTTP/1.1\r\n"
         "Content-Type: text/html\r\n"
         "Host: " + host + "\r\n"
         "Accept: text/html, */*\r\n"
         "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n" +
         (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "\r\n";
}

// The Host value expected when the base address is server.Address(): the port is part of it.
std::string HostOf(const ScriptedServer& server) { return "127.0.0.1:" + std::to_string(server.Port()); }

// extraHeaders goes in as it stands, directly before Content-Length, so each header in it must
// bring its own "\r\n". The length counts bytes, NULs included: Ok("hello") announces 5.
std::string Ok(const std::string& body, const std::string& extraHeaders = "") {
  return "HTTP/1.1 200 OK\r\n" + extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A lookup for names the tests make up: only the one name, to loopback.
FamilyLookup LoopbackFor(std::string name) {
  // The name is captured by value, because the lookup is used after this function has returned.
  // Any other host, and the IPv6 question, gets an empty list, so a fetch that looked up something
  // else would find no address and fail.
  return [name](const std::string& host, AddressFamily family) {
    return host == name && family == AddressFamily::kIpv4 ? std::vector<std::string>{"127.0.0.1"}
                                                          : std::vector<std::string>{};
  };
}

// The addresses given, whatever the name, each in its family's answer.
FamilyLookup Addresses(std::vector<std::string> addresses) {
  return [addresses](const std::string&, AddressFamily family) {
    std::vector<std::string> ofTheFamily;
    for (const std::string& address : addresses) {
      // Only IPv6 literals contain a colon, so text that is no address at all, such as
      // "horoscope", counts as IPv4.
      const bool ipv6 = address.find(':') != std::string::npos;
      if (ipv6 == (family == AddressFamily::kIpv6)) ofTheFamily.push_back(address);
    }
    return ofTheFamily;
  };
}

TEST(HoroscopeFetchWire, ExactRequestForAPage) {
  ScriptedServer server({{ExpectRequest(), Send(Ok("hello"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "hello");
  // Received(0) is everything read on the first connection, so this also fails on a stray byte
  // after the blank line that ends the request.
  EXPECT_EQ(server.Received(0), RequestFor("aries.html", HostOf(server)));
}

TEST(HoroscopeFetchWire, HostNameAndPortAsInTheBaseAddress) {
  ScriptedServer server({{ExpectRequest(), Send(Ok("hello"))}});
  std::string base = "http://horoscope.test:" + std::to_string(server.Port());
  HoroscopeFetch fetch(base, TestLimits(), LoopbackFor("horoscope.test"));
  EXPECT_EQ(fetch.FetchHoroscopePage("pisces.html"), "hello");
  EXPECT_EQ(server.Received(0), RequestFor("pisces.html", "horoscope.test:" + std::to_string(server.Port())));
}

TEST(HoroscopeFetchWire, PageNameThatWouldBreakTheRequestIsNotSent) {
  ScriptedServer server({{ExpectRequest(), Send(Ok("hello"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html HTTP/1.1\r\nX-Evil: 1\r\n"), "");
  // The name is refused before any connect, not merely before the write: the server would
  // otherwise have accepted a connection and counted it.
  EXPECT_EQ(server.ConnectionsAccepted(), 0);
}

struct AnswerCase;
// GoogleTest finds PrintTo by argument-dependent lookup and must see it declared before the
// templates that print the parameter are used. Without it, GoogleTest falls back to dumping the
// object's bytes. The same pair of declarations precedes each case struct below, and the
// definitions stand together at the end.
void PrintTo(const AnswerCase& c, std::ostream* os);

struct AnswerCase {
  const char* name;
  std::string answer;
  // True where the server ends the connection after its answer. Where it is false the connection
  // stays open, so the client has to find the end of the answer from its headers or chunks instead
  // of waiting for a close.
  bool closeAfter;
  // An empty string stands both for a failed fetch and for a page that really is empty:
  // ContentLengthZero and NotFoundWithPage expect the same value.
  std::string expectedBody;
};

// Gives 512 bytes that begin with NUL and contain CR, LF and 0xFF. Code that treated the body as a
// C string would return nothing, and the second round shows that reading goes on after each of
// these values.
std::string AllByteValuesTwice() {
  std::string bytes;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// The count includes the CR but not the LF. For 16384 the line is 8 bytes of "X-Long: ", 16375 of
// filler and the CR, which makes 16384 before the LF. The argument must be at least 9, as the
// unsigned subtraction would wrap below that.
std::string LongHeader(std::size_t bytesBeforeLf) {
  std::string line = "X-Long: ";
  line.append(bytesBeforeLf - line.size() - 1, 'a');
  return line + "\r\n";
}

// Statuses in the 200s give their body, and so does a 200 that follows "100 Continue"; every other
// status gives "". The two cut-short rows differ on purpose: a close before Content-Length is
// reached keeps the 5 bytes that came, while a chunk announced as hex 64 (100 bytes) and closed
// after 5 loses them. In the last row the headers name a charset and gzip, yet the bytes must come
// back as sent, with no conversion, unpacking or entity decoding.
const AnswerCase kAnswers[] = {
    {"ContentLength", Ok("hello"), false, "hello"},
    {"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false, "hello"},
    {"UntilClose", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\nto the very end", true, "to the very end"},
    {"ContentLengthZero", Ok(""), false, ""},
    {"NoContent", "HTTP/1.1 204 No Content\r\n\r\n", false, ""},
    {"Created", "HTTP/1.1 201 Created\r\nContent-Length: 3\r\n\r\nnew", false, "new"},
    {"MovedPermanently", "HTTP/1.1 301 Moved\r\nLocation: /lov/tom/leo.html\r\nContent-Length: 5\r\n\r\nmoved", false, ""},
    {"Found", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/elsewhere\r\nContent-Length: 0\r\n\r\n", false, ""},
    {"NotModified", "HTTP/1.1 304 Not Modified\r\nLocation: /lov/tom/leo.html\r\n\r\n", false, ""},
    {"Unauthorized", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 4\r\n\r\nauth", false, ""},
    {"ProxyAuthentication", "HTTP/1.1 407 Proxy\r\nContent-Length: 0\r\n\r\n", false, ""},
    {"NotFoundWithPage", "HTTP/1.1 404 Not Found\r\nContent-Length: 21\r\n\r\n<html>Not found</html>", false, ""},
    {"ServerErrorWithPage", "HTTP/1.1 500 Oops\r\nContent-Type: text/html\r\n\r\n<html>Error</html>", true, ""},
    {"StatusWithoutNumber", "HTTP/1.1 OK\r\nContent-Length: 5\r\n\r\nhello", false, ""},
    {"ContinueThenOk", "HTTP/1.1 100 Continue\r\n\r\n" + Ok("hello"), false, "hello"},
    {"OtherInformational", "HTTP/1.1 102 Processing\r\n\r\n", false, ""},
    {"ContentLengthCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello", true, "hello"},
    {"ChunkedCutShort", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\nhello", true, ""},
    {"ClosedInHeaders", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", true, ""},
    {"ClosedWithoutAWord", "", true, ""},
    {"HeaderLineAtTheLimit", "HTTP/1.1 200 OK\r\n" + LongHeader(16384) + "Content-Length: 2\r\n\r\nok", false, "ok"},
    {"HeaderLineOverTheLimit", "HTTP/1.1 200 OK\r\n" + LongHeader(16385) + "Content-Length: 2\r\n\r\nok", false, ""},
    {"AllByteValues", Ok(AllByteValuesTwice()), false, AllByteValuesTwice()},
    {"WindowsCyrillicUntouched", Ok("Овен\xA0&amp;", "Content-Type: text/html; charset=utf-8\r\nContent-Encoding: gzip\r\n"),
     false, "Овен\xA0&amp;"},
};

class HoroscopeFetchAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(HoroscopeFetchAnswers, BodyOrEmptyAndOneRequestOnly) {
  const AnswerCase& c = GetParam();
  ConnectionScript script = {ExpectRequest(), Send(c.answer)};
  // The close has to be the last step, after the whole answer is sent. UntilClose has nothing else
  // to mark the end of its body.
  if (c.closeAfter) script.push_back(Close());
  ScriptedServer server({script});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  std::string body = fetch.FetchHoroscopePage("aries.html");
  EXPECT_EQ(body, c.expectedBody);
  // The comparison above already covers the length. This one puts two plain numbers in the failure
  // output when the bodies hold unprintable bytes.
  EXPECT_EQ(body.size(), c.expectedBody.size());
  // No redirect followed, nothing retried.
  EXPECT_EQ(server.Requests(), std::vector<std::string>{RequestFor("aries.html", HostOf(server))});
  // A retry on a fresh connection would raise this count even if no second request were read
  // there.
  EXPECT_EQ(server.ConnectionsAccepted(), 1);
}

// The lambda turns each row's name into the last part of the test's name. GoogleTest needs these
// to be unique within the suite and made of letters, digits and underscores, so a new row must
// keep to that.
INSTANTIATE_TEST_SUITE_P(Answers, HoroscopeFetchAnswers, testing::ValuesIn(kAnswers),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST(HoroscopeFetchConnection, TwoFetchesShareOneConnection) {
  // One inner list is one connection's script. Both exchanges stand in the same list, so the
  // second page can come only if the client reuses the first connection.
  ScriptedServer server({{ExpectRequest(), Send(Ok("first")), ExpectRequest(),
                          Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nsecond\r\n0\r\n\r\n")}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "first");
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "second");
  EXPECT_EQ(server.ConnectionsAccepted(), 1);
  // The two requests must follow each other with nothing between them. The first body also has to
  // be read exactly to its end, or the second fetch would start in the middle of an old answer.
  EXPECT_EQ(server.Received(0), RequestFor("aries.html", HostOf(server)) + RequestFor("leo.html", HostOf(server)));
}

TEST(HoroscopeFetchConnection, ConnectionClosedByTheServerIsReplaced) {
  // Scripts are used in the order in which connections are accepted: the first one ends after
  // "first", and "second" is to be had only on another connection.
  ScriptedServer server({{ExpectRequest(), Send(Ok("first")), Close()}, {ExpectRequest(), Send(Ok("second"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "first");
  // The server's close has returned: on loopback its FIN already waits in
  // the client's socket, so the client must see it before reusing the socket.
  ASSERT_TRUE(server.WaitUntilClosed(0, 5s));
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "second");
  EXPECT_EQ(server.ConnectionsAccepted(), 2);
  // Received(1) belongs to the second connection, so the request for leo.html went out there in
  // full.
  EXPECT_EQ(server.Received(1), RequestFor("leo.html", HostOf(server)));
}

struct CloseCase;
void PrintTo(const CloseCase& c, std::ostream* os);

// Every row's answer must carry the body "first", which the test expects, along with something
// that forbids using the connection again.
struct CloseCase {
  const char* name;
  std::string firstAnswer;
};

// The first row mixes case and adds spaces around the value, which must still be understood as
// "close". In LengthAndChunkedTogether the chunks decide the body: Content-Length alone would cut
// it to "fi". An HTTP/1.0 answer that doesn't ask for keep-alive ends its connection by default.
const CloseCase kClosingAnswers[] = {
    {"ConnectionClose", Ok("first", "Connection:  Close \r\n")},
    {"ProxyConnectionClose", Ok("first", "Proxy-Connection: close\r\n")},
    {"LengthAndChunkedTogether",
     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n0\r\n\r\n"},
    {"Http10", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nfirst"},
};

class HoroscopeFetchClosing : public testing::TestWithParam<CloseCase> {};

TEST_P(HoroscopeFetchClosing, NextFetchOpensANewConnection) {
  ScriptedServer server({{ExpectRequest(), Send(GetParam().firstAnswer)}, {ExpectRequest(), Send(Ok("second"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "first");
  // The client has closed its end of the first connection.
  EXPECT_TRUE(server.WaitUntilClosed(0, 5s));
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "second");
  EXPECT_EQ(server.ConnectionsAccepted(), 2);
  // Only the first request arrived here. A client that wrote the second one before noticing that
  // it should not would show it at the end of this string.
  EXPECT_EQ(server.Received(0), RequestFor("aries.html", HostOf(server)));
}

INSTANTIATE_TEST_SUITE_P(Answers, HoroscopeFetchClosing, testing::ValuesIn(kClosingAnswers),
                         [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

TEST(HoroscopeFetchConnection, FailingStatusKeepsTheConnection) {
  // The 9 bytes of "<b>no</b>" are never handed to the caller, but they must be read off the
  // connection all the same. Left there, they would be taken for the start of the answer to
  // leo.html.
  ScriptedServer server({{ExpectRequest(), Send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n<b>no</b>"),
                          ExpectRequest(), Send(Ok("fine"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "fine");
  EXPECT_EQ(server.ConnectionsAccepted(), 1);
}

// An interim answer other than "100 Continue" fails the fetch, and the
// final answer to its request may still come on that connection. Here it
// comes late, once a next request is there, so that a client that kept the
// connection would read it as the next page.
TEST(HoroscopeFetchConnection, AfterAnEarlyHintsAnswerTheNextFetchGetsItsOwnPage) {
  // This connection's script goes on to wait for another request and would answer it with "first".
  // The page "second" can therefore come only from a new connection.
  ScriptedServer server({{ExpectRequest(), Send("HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n"),
                          ExpectRequest(), Send(Ok("first"))},
                         {ExpectRequest(), Send(Ok("second"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
  EXPECT_TRUE(server.WaitUntilClosed(0, 5s));  // the client gave the connection up
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "second");
  EXPECT_EQ(server.ConnectionsAccepted(), 2);
  EXPECT_EQ(server.Received(0), RequestFor("aries.html", HostOf(server)));
  EXPECT_EQ(server.Received(1), RequestFor("leo.html", HostOf(server)));
}

TEST(HoroscopeFetchConnection, FailingStatusWithABodyUntilCloseIsNotWaitedFor) {
  // With neither Content-Length nor chunks, this body would last until the server closes, and the
  // script never does. The failing status alone must settle the result, and the connection has to
  // be dropped because the end of its body can't be found.
  ScriptedServer server({{ExpectRequest(), Send("HTTP/1.1 503 Busy\r\n\r\n<html>busy, and this page never ends")},
                         {ExpectRequest(), Send(Ok("fine"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // not the 10 s bound
  EXPECT_TRUE(server.WaitUntilClosed(0, 5s));
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "fine");
  EXPECT_EQ(server.ConnectionsAccepted(), 2);
}

TEST(HoroscopeFetchConnection, BrokenAnswerDropsTheConnectionAndTheNextFetchWorks) {
  // Three ways for an answer to end: "zz" is no hexadecimal chunk size; "bad" is a complete chunk
  // of 3, but the close comes before the final chunk of size 0, so the fetch fails although all
  // its bytes arrived; the last answer is whole.
  ScriptedServer server({{ExpectRequest(), Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")},
                         {ExpectRequest(), Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nbad"), Close()},
                         {ExpectRequest(), Send(Ok("fine"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
  // The client gave up the connection whose answer made no sense.
  EXPECT_TRUE(server.WaitUntilClosed(0, 5s));
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "fine");
  EXPECT_EQ(server.ConnectionsAccepted(), 3);
  // Three fetches made three requests: neither broken answer was asked for again behind the
  // caller's back.
  EXPECT_EQ(server.Requests().size(), 3u);
}

TEST(HoroscopeFetchConnection, RefusedPort) {
  std::uint16_t port;
  {
    // Listening on port 0 lets the system choose a free port. The inner scope ends the listener
    // before the fetch, so that the number is known but nothing listens there, and the connect is
    // refused.
    LoopbackListener listener;
    ASSERT_TRUE(listener.Listen(0));
    port = listener.Port();
  }
  HoroscopeFetch fetch("http://127.0.0.1:" + std::to_string(port), TestLimits());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
}

// A listener that never accepts: once its queue is full, the system
// answers no further connection attempt, and a connect can only wait, as
// it does when the network drops the packets.
struct UnansweringListener {
  LoopbackListener listener;
  // Holds the sockets that did connect. They take up places in the listener's queue, so they have
  // to stay for as long as the silence is needed.
  std::vector<TcpSocket> queued;

  // False when the system accepts connections without limit.
  bool Fill(const std::string& address, std::uint16_t port) {
    // A failed listen also returns false, for instance where the address can't be used on this
    // system, and the callers then skip their test.
    if (!listener.Listen(address, port)) return false;
    for (int i = 0; i < 200; ++i) {
      // The port is asked of the listener, because the argument may be 0. The first connect that
      // isn't through within 200 ms is taken as the sign that the queue is full. After 200
      // successful ones the system is taken to have no limit.
      TcpSocket socket = ConnectWithin(address, listener.Port(), 200ms);
      if (!socket.IsOpen()) return true;
      queued.push_back(std::move(socket));
    }
    return false;
  }
};

TEST(HoroscopeFetchConnection, ConnectGivesUpAtTheBound) {
  UnansweringListener silent;
  if (!silent.Fill("127.0.0.1", 0)) GTEST_SKIP() << "this system accepts connections without limit";

  FetchLimits limits = TestLimits();
  limits.totalTimeout = 500ms;
  HoroscopeFetch fetch("http://127.0.0.1:" + std::to_string(silent.listener.Port()), limits);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
  auto took = std::chrono::steady_clock::now() - start;
  // The lower bound proves that the connect really was left waiting. A refused connection would
  // also give "", but at once.
  EXPECT_GE(took, 500ms);
  EXPECT_LT(took, 5s);  // the bound given, not the system's minutes
}

struct RaceCase;
void PrintTo(const RaceCase& c, std::ostream* os);

// The server listens on 127.0.0.1; 127.0.0.2 takes no connection (its
// queue is full), nothing listens on 127.0.0.3 (refused).
struct RaceCase {
  const char* name;
  // What both lookups share out between them. All are IPv4 or count as such, so the attempts are
  // expected in just this order.
  std::vector<std::string> addresses;
  bool pageComes;
  // Read only in rows where pageComes is true; the others are checked against the total bound
  // alone.
  int delaysWaited;  // attempt delays that pass before the server's connect starts
};

const RaceCase kRaces[] = {
    {"FirstAddressSilent", {"127.0.0.2", "127.0.0.1"}, true, 1},
    {"FirstAddressRefused", {"127.0.0.3", "127.0.0.1"}, true, 0},
    {"TwoSilentBeforeTheServer", {"127.0.0.2", "127.0.0.2", "127.0.0.1"}, true, 2},
    {"RefusedThenSilentThenTheServer", {"127.0.0.3", "127.0.0.2", "127.0.0.1"}, true, 1},
    {"ServerFirst", {"127.0.0.1", "127.0.0.2"}, true, 0},
    {"OnlySilent", {"127.0.0.2", "127.0.0.2"}, false, 0},
    {"OnlyRefused", {"127.0.0.3"}, false, 0},
    {"NotAnAddress", {"horoscope", "127.0.0.1"}, true, 0},
};

class HoroscopeFetchRace : public testing::TestWithParam<RaceCase> {};

TEST_P(HoroscopeFetchRace, PageFromTheAddressThatAnswersWithinTheBound) {
  const RaceCase& c = GetParam();
  ScriptedServer server({{ExpectRequest(), Send(Ok("hello"))}});
  UnansweringListener silent;
  if (!silent.Fill("127.0.0.2", server.Port())) GTEST_SKIP() << "no silent listener on 127.0.0.2 here";

  // Delays long enough that a connect on loopback never takes one, so
  // whether the next attempt waited for it shows in the time taken.
  FetchLimits limits = TestLimits();
  limits.connectAttemptDelay = 2s;
  // Must stay above the longest row that still gets its page: two delays waited allow up to 3 * 2
  // s = 6 s, which leaves 2 s to spare.
  limits.totalTimeout = 8s;
  HoroscopeFetch fetch("http://horoscope.test:" + std::to_string(server.Port()), limits, Addresses(c.addresses));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), c.pageComes ? "hello" : "");
  auto took = std::chrono::steady_clock::now() - start;
  // Counts only connections to the scripted server, so those stuck at the silent listener don't
  // show here.
  EXPECT_EQ(server.ConnectionsAccepted(), c.pageComes ? 1 : 0);
  if (c.pageComes) {
    // Each silent address has its delay to itself; a refused one none.
    EXPECT_GE(took, c.delaysWaited * limits.connectAttemptDelay);
    // Together with the lower bound this pins the number of delays exactly: one more than expected
    // would reach the upper limit.
    EXPECT_LT(took, (c.delaysWaited + 1) * limits.connectAttemptDelay);
  } else {
    EXPECT_LT(took, limits.totalTimeout + 2s);
  }
}

INSTANTIATE_TEST_SUITE_P(Addresses, HoroscopeFetchRace, testing::ValuesIn(kRaces),
                         [](const testing::TestParamInfo<RaceCase>& info) { return info.param.name; });

struct LookupBoundCase;
void PrintTo(const LookupBoundCase& c, std::ostream* os);

// Lookups that never answer end the fetch at the nearer of the two bounds.
struct LookupBoundCase {
  const char* name;
  std::chrono::milliseconds total, lookup;
};

// The smaller value stands once in each column, 300 ms for the lookup and 600 ms for the whole
// fetch, so neither bound can go unused without failing a row.
const LookupBoundCase kLookupBounds[] = {
    {"TheLookupsOwnBound", 10s, 300ms},
    {"TheWholeFetchsBound", 600ms, 5s},
};

class HoroscopeFetchSilentLookup : public testing::TestWithParam<LookupBoundCase> {};

TEST_P(HoroscopeFetchSilentLookup, EndsAtTheNearerBound) {
  ScriptedServer server({{ExpectRequest(), Send(Ok("hello"))}});
  ScriptedLookups lookups;  // neither family answers
  FetchLimits limits = TestLimits();
  limits.totalTimeout = GetParam().total;
  limits.lookupTimeout = GetParam().lookup;
  HoroscopeFetch fetch("http://horoscope.test:" + std::to_string(server.Port()), limits, lookups.Lookup());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
  auto took = std::chrono::steady_clock::now() - start;
  const auto bound = std::min(GetParam().total, GetParam().lookup);
  // Shows that the fetch waited for its lookups; one that gave up at once would return the same
  // empty string.
  EXPECT_GE(took, bound);
  // The allowance of 4 s still tells the two bounds apart: the rows must end before 4.3 s and 4.6
  // s, while the farther bounds are 10 s and 5 s.
  EXPECT_LT(took, bound + 4s);
  EXPECT_EQ(server.ConnectionsAccepted(), 0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, HoroscopeFetchSilentLookup, testing::ValuesIn(kLookupBounds),
                         [](const testing::TestParamInfo<LookupBoundCase>& info) { return info.param.name; });

struct OneFamilyCase;
void PrintTo(const OneFamilyCase& c, std::ostream* os);

// A resolver that answers one question and never the other, as some home
// routers do with AAAA: the page still comes, at once or after the short
// resolution delay, never at the lookup's 5 s.
struct OneFamilyCase {
  const char* name;
  AddressFamily answered;
};

// The names tell which question stays open, the field which one is answered, so AAAA goes with
// kIpv4 and A with kIpv6.
const OneFamilyCase kOneFamily[] = {
    {"AAAAQuestionNeverAnswered", AddressFamily::kIpv4},
    {"AQuestionNeverAnswered", AddressFamily::kIpv6},
};

class HoroscopeFetchOneFamily : public testing::TestWithParam<OneFamilyCase> {};

TEST_P(HoroscopeFetchOneFamily, PageComesWithoutWaitingForTheOther) {
  ScriptedServer server({{ExpectRequest(), Send(Ok("hello"))}});
  ScriptedLookups lookups;
  // The stand-in's answer may be any address: the family only orders the
  // attempts.
  lookups.Answer(GetParam().answered, {"127.0.0.1"});
  HoroscopeFetch fetch("http://horoscope.test:" + std::to_string(server.Port()), TestLimits(), lookups.Lookup());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "hello");
  // Far enough below the lookup's bound that a fetch which sat out the unanswered question would
  // fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

INSTANTIATE_TEST_SUITE_P(Lookups, HoroscopeFetchOneFamily, testing::ValuesIn(kOneFamily),
                         [](const testing::TestParamInfo<OneFamilyCase>& info) { return info.param.name; });

TEST(HoroscopeFetchLookups, AnAnswerThatComesWhileTheConnectsRaceJoinsThem) {
  ScriptedServer server({{ExpectRequest(), Send(Ok("hello"))}});
  UnansweringListener silent;
  if (!silent.Fill("127.0.0.2", server.Port())) GTEST_SKIP() << "no silent listener on 127.0.0.2 here";
  ScriptedLookups lookups;
  lookups.Answer(AddressFamily::kIpv6, {"127.0.0.2"});  // the connect to it waits
  FetchLimits limits = TestLimits();
  // Longer than the 100 ms the late answer takes, so the new address turns up while the silent
  // connect is still in its delay.
  limits.connectAttemptDelay = 1s;
  HoroscopeFetch fetch("http://horoscope.test:" + std::to_string(server.Port()), limits, lookups.Lookup());
  // The A answer comes once the connect to the silent address is under way
  // (it comes before the attempt delay ends, whenever it comes).
  std::thread late([&lookups] {
    std::this_thread::sleep_for(100ms);
    lookups.Answer(AddressFamily::kIpv4, {"127.0.0.1"});
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "hello");
  auto took = std::chrono::steady_clock::now() - start;
  late.join();
  EXPECT_LT(took, limits.totalTimeout);
  EXPECT_EQ(server.ConnectionsAccepted(), 1);
}

// A resolver that hangs until the test lets it answer (or until it goes),
// and counts the questions it is asked. The lookups it hands out own what
// they use, since they outlive their fetches.
class HeldResolver {
 public:
  HeldResolver() = default;
  // A copy would share state_, and the destructor of either one would release the lookups that the
  // other still holds.
  HeldResolver(const HeldResolver&) = delete;
  HeldResolver& operator=(const HeldResolver&) = delete;
  // Releases whatever still waits. Otherwise those lookups would hang on after the test and go on
  // counting in LookupsRunning().
  ~HeldResolver() { Answer(); }

  // The lambda captures the shared state and not the resolver itself, so a lookup still waiting
  // when the resolver is destroyed keeps a valid mutex and condition variable.
  FamilyLookup Lookup() const {
    return [state = state_](const std::string&, AddressFamily family) {
      std::unique_lock<std::mutex> lock(state->mutex);
      ++state->asked;
      // Announces the new count before the wait begins, so that WaitUntilAsked can see it while
      // this lookup hangs.
      state->changed.notify_all();
      // Waiting lets go of the mutex, so any number of lookups can hang here side by side. Once
      // answering is true, later lookups pass straight through.
      state->changed.wait(lock, [&state] { return state->answering; });
      return family == AddressFamily::kIpv4 ? std::vector<std::string>{"127.0.0.1"} : std::vector<std::string>{};
    };
  }
  bool WaitUntilAsked(int times) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    // Waits for exactly this count. If more questions than that were asked, the condition would
    // stay false and the call would return false after 10 s.
    return state_->changed.wait_for(lock, 10s, [this, times] { return state_->asked == times; });
  }
  int Asked() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->asked;
  }
  void Answer() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // This goes one way: nothing sets it back, so after the first call the resolver answers every
    // question at once.
    state_->answering = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    // Serves two conditions, a changed count and the release of the lookups. Each notification
    // must therefore wake all waiters, since a single one might be waiting for the other
    // condition.
    std::condition_variable changed;
    bool answering = false;
    int asked = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Looks every millisecond, for at most 10 s, until no lookup runs.
bool WaitUntilNoLookupRuns() {
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
    if (LookupsRunning() == 0) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(HoroscopeFetchLookups, WhileAsManyLookupsAsAllowedHangTheNextFailsAtOnce) {
  // Those of earlier tests end soon after their tests did.
  ASSERT_TRUE(WaitUntilNoLookupRuns());
  ScriptedServer server({{ExpectRequest(), Send(Ok("hello"))}});
  HeldResolver resolver;
  const std::string base = "http://horoscope.test:" + std::to_string(server.Port());
  FetchLimits hasty = TestLimits();
  // Short, so that each click gives up quickly and leaves its lookups behind while the total bound
  // is still far off.
  hasty.lookupTimeout = 100ms;
  HoroscopeFetch clicks(base, hasty, resolver.Lookup());
  // Each fetch leaves its two lookups hanging: four fetches' worth.
  for (int i = 0; i < kMaxLookupsRunning / 2; ++i) EXPECT_EQ(clicks.FetchHoroscopePage("aries.html"), "");
  // A fetch may return before its lookups have reached the resolver, so the count has to be waited
  // for. With the limit at 8, four fetches of two questions each fill it.
  ASSERT_TRUE(resolver.WaitUntilAsked(kMaxLookupsRunning));
  EXPECT_EQ(LookupsRunning(), kMaxLookupsRunning);

  // A fetch that would wait long for its lookups gets none, and ends at once.
  HoroscopeFetch patient(base, TestLimits(), resolver.Lookup());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(patient.FetchHoroscopePage("aries.html"), "");
  // Ending before the lookup's bound shows that nothing was waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, TestLimits().lookupTimeout);
  // The count hasn't moved: the resolver was never asked for this fetch, so the empty page comes
  // from the limit and not from an answer.
  EXPECT_EQ(resolver.Asked(), kMaxLookupsRunning);

  // Once the slow resolver's old lookups end, it is asked again, and answers.
  resolver.Answer();
  // Answer() only wakes the lookups. Until they have ended they still count towards the limit, and
  // the next fetch could be turned away again.
  ASSERT_TRUE(WaitUntilNoLookupRuns());
  EXPECT_EQ(patient.FetchHoroscopePage("aries.html"), "hello");
  // One fetch asks two questions, one for each family: 8 + 2 = 10. The client that was turned away
  // before works again without being rebuilt.
  EXPECT_EQ(resolver.Asked(), kMaxLookupsRunning + 2);
  EXPECT_EQ(server.ConnectionsAccepted(), 1);
}

TEST(HoroscopeFetchConnection, HostThatDoesNotResolve) {
  ScriptedServer server({{ExpectRequest(), Send(Ok("hello"))}});
  struct Asked {
    std::mutex mutex;
    std::vector<std::string> hosts;
  };
  // Shared with the lookup, which may run on other threads and outlive the fetch, hence the shared
  // pointer and the mutex.
  auto asked = std::make_shared<Asked>();
  HoroscopeFetch fetch("http://nowhere.test:" + std::to_string(server.Port()), TestLimits(),
                       [asked](const std::string& host, AddressFamily) {
                         std::lock_guard<std::mutex> lock(asked->mutex);
                         asked->hosts.push_back(host);
                         return std::vector<std::string>{};
                       });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // at once, not at a bound
  std::lock_guard<std::mutex> lock(asked->mutex);
  // Each family is asked once and not again after its empty answer. Both entries are the same
  // name, so it doesn't matter which question came first.
  EXPECT_EQ(asked->hosts, (std::vector<std::string>{"nowhere.test", "nowhere.test"}));  // AAAA and A
  EXPECT_EQ(server.ConnectionsAccepted(), 0);
}

TEST(HoroscopeFetchConnection, AConnectionIdleTooLongIsReplaced) {
  // The first connection stays open on the server's side: only its idle
  // time makes the client give it up.
  ScriptedServer server({{ExpectRequest(), Send(Ok("first"))}, {ExpectRequest(), Send(Ok("second"))}});
  FetchLimits limits = TestLimits();
  limits.keptConnectionMaxIdle = 0ms;  // any idle time is too long
  HoroscopeFetch fetch(server.Address(), limits);
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "first");
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "second");
  EXPECT_TRUE(server.WaitUntilClosed(0, 5s));  // the client closed the idle one
  EXPECT_EQ(server.ConnectionsAccepted(), 2);
  EXPECT_EQ(server.Received(0), RequestFor("aries.html", HostOf(server)));
  EXPECT_EQ(server.Received(1), RequestFor("leo.html", HostOf(server)));
}

TEST(HoroscopeFetchConnection, UnusableBaseAddressFailsEveryFetch) {
  HoroscopeFetch fetch("https://127.0.0.1:1", TestLimits());
  // The constructor accepts the address without complaint; the caller learns of it only through
  // the empty page.
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
}

TEST(HoroscopeFetchCookies, SentBackOnTheNextFetchAfterUserAgent) {
  // The header's name counts in any case, as the second line shows. Path=/lov covers
  // /lov/tom/leo.html, so b=2 goes back too, and only the name and value are sent, without the
  // attributes.
  ScriptedServer server({{ExpectRequest(), Send(Ok("first", "Set-Cookie: a=1\r\nset-cookie: b=2; Path=/lov\r\n")),
                          ExpectRequest(), Send(Ok("second"))},
                         {ExpectRequest(), Send(Ok("third"))}});
  {
    // The inner scope ends the first client together with the cookies it holds. The cookies belong
    // to the object, so the client made after it starts with none.
    HoroscopeFetch fetch(server.Address(), TestLimits());
    EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "first");
    EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "second");
  }
  // A new client (the program started again) knows no cookies.
  HoroscopeFetch restarted(server.Address(), TestLimits());
  EXPECT_EQ(restarted.FetchHoroscopePage("leo.html"), "third");
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{RequestFor("aries.html", HostOf(server)),
                                                         RequestFor("leo.html", HostOf(server), "a=1; b=2"),
                                                         RequestFor("leo.html", HostOf(server))}));
}

TEST(HoroscopeFetchCookies, TakenFromFailedAnswersToo) {
  // The fetch fails because of the 302, but its headers were read and Set-Cookie2 counts like
  // Set-Cookie. The body of length 0 leaves the connection usable for the second request.
  ScriptedServer server({{ExpectRequest(), Send("HTTP/1.1 302 Found\r\nSet-Cookie2: id=7\r\nLocation: /x\r\n"
                                                "Content-Length: 0\r\n\r\n"),
                          ExpectRequest(), Send(Ok("second"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "second");
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1], RequestFor("leo.html", HostOf(server), "id=7"));
}

TEST(HoroscopeFetchCookies, AnAnswerFullOfCookiesLeavesTheLastOnesWithinTheCap) {
  const int lines = 45'000;
  std::string setCookies;
  // Every cookie has a name of its own, so none replaces another and only the cap can remove any.
  // Each line is at most 22 bytes, far under the limit for one line, but together they come to
  // nearly a million bytes of headers, which the fetch must still get through.
  for (int i = 0; i < lines; ++i) setCookies += "Set-Cookie: c" + std::to_string(i) + "=v\r\n";
  ScriptedServer server({{ExpectRequest(), Send(Ok("first", setCookies)), ExpectRequest(), Send(Ok("second"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "first");
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "second");
  std::string kept;
  // The newest cookies are the ones expected, oldest of them first. The cast keeps the subtraction
  // signed, and kMaxCookies must not exceed the number of lines, or the index would start below 0.
  for (int i = lines - static_cast<int>(CookieJar::kMaxCookies); i < lines; ++i) {
    // The separator goes before every cookie but the first, giving "c1=v; c2=v" with nothing at
    // the end.
    kept += (kept.empty() ? "c" : "; c") + std::to_string(i) + "=v";
  }
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1], RequestFor("leo.html", HostOf(server), kept));
}

struct UnsentCookieCase;
void PrintTo(const UnsentCookieCase& c, std::ostream* os);

struct UnsentCookieCase {
  const char* name;
  // Only the part after "Set-Cookie: "; the test adds the header's name and the line end.
  std::string setCookie;
};

const UnsentCookieCase kUnsentCookies[] = {
    {"Secure", "s=1; Secure"},
    {"MaxAgeZero", "gone=1; Max-Age=0"},
    {"ExpiresPast", "gone=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT"},
    {"OtherPath", "p=1; Path=/other"},
    {"OtherDomain", "d=1; Domain=horoscope.example"},
    {"CarriageReturnInTheValue", "a=b\rX-Injected: 1"},
    {"NulInTheValue", std::string("a=b\0X", 5)},
};

class HoroscopeFetchUnsentCookies : public testing::TestWithParam<UnsentCookieCase> {};

TEST_P(HoroscopeFetchUnsentCookies, NoCookieLine) {
  ScriptedServer server({{ExpectRequest(), Send(Ok("first", "Set-Cookie: " + GetParam().setCookie + "\r\n")),
                          ExpectRequest(), Send(Ok("second"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  // A cookie that isn't kept must not cost the page it came with.
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "first");
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "second");
  ASSERT_EQ(server.Requests().size(), 2u);
  // The request has no Cookie header at all, not one with an empty value.
  EXPECT_EQ(server.Requests()[1], RequestFor("leo.html", HostOf(server)));
}

INSTANTIATE_TEST_SUITE_P(Cookies, HoroscopeFetchUnsentCookies, testing::ValuesIn(kUnsentCookies),
                         [](const testing::TestParamInfo<UnsentCookieCase>& info) { return info.param.name; });

TEST(HoroscopeFetchCookies, SecureOneLeftOutOthersSent) {
  ScriptedServer server({{ExpectRequest(), Send(Ok("first", "Set-Cookie: s=1; Secure\r\nSet-Cookie: p=2\r\n")),
                          ExpectRequest(), Send(Ok("second"))}});
  HoroscopeFetch fetch(server.Address(), TestLimits());
  fetch.FetchHoroscopePage("aries.html");
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "second");
  ASSERT_EQ(server.Requests().size(), 2u);
  // The choice is made for each cookie by itself: leaving out s=1 neither drops p=2 nor leaves a
  // stray separator in front of it.
  EXPECT_EQ(server.Requests()[1], RequestFor("leo.html", HostOf(server), "p=2"));
}

// The bound, made short so that the tests take about a second.
FetchLimits ShortExchange() {
  FetchLimits limits = TestLimits();
  limits.totalTimeout = 700ms;
  return limits;
}

struct SlowServerCase;
void PrintTo(const SlowServerCase& c, std::ostream* os);

struct SlowServerCase {
  const char* name;
  // What the first connection does. The test adds a second connection that answers properly.
  ConnectionScript script;
};

// Sends one byte every 50 ms for about 5 s, 100 of the 1000 promised. No single pause comes near
// 700 ms, so a limit that began anew with each read would never strike; only one on the whole
// fetch does.
ConnectionScript Dribbling() {
  ConnectionScript script = {ExpectRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")};
  for (int i = 0; i < 100; ++i) {
    script.push_back(Pause(50ms));
    script.push_back(Send("x"));
  }
  return script;
}

// The silence falls at a different stage in each of the first three rows. In SilentInTheBody 3 of
// 10 bytes have come and are still not returned: running out of time fails the fetch, unlike a
// close before Content-Length is reached.
const SlowServerCase kSlowServers[] = {
    {"SilentAfterTheRequest", {ExpectRequest()}},
    {"SilentInTheHeaders", {ExpectRequest(), Send("HTTP/1.1 200 OK\r\nContent-")}},
    {"SilentInTheBody", {ExpectRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhal")}},
    {"DribblingTheBody", Dribbling()},
};

class HoroscopeFetchSlowServer : public testing::TestWithParam<SlowServerCase> {};

TEST_P(HoroscopeFetchSlowServer, FailsAtTheTimeLimit) {
  ScriptedServer server({GetParam().script, {ExpectRequest(), Send(Ok("later"))}});
  HoroscopeFetch fetch(server.Address(), ShortExchange());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), "");
  auto took = std::chrono::steady_clock::now() - start;
  // The client must use all the time it has: a server that has gone quiet might still answer.
  EXPECT_GE(took, 700ms);
  EXPECT_LT(took, 5s);  // the bound given, not the 15 s of the program
  // The stuck connection is given up; the next fetch gets a new one.
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "later");
  EXPECT_EQ(server.ConnectionsAccepted(), 2);
}

INSTANTIATE_TEST_SUITE_P(Servers, HoroscopeFetchSlowServer, testing::ValuesIn(kSlowServers),
                         [](const testing::TestParamInfo<SlowServerCase>& info) { return info.param.name; });

// Pins the values the program runs with. Most other tests set bounds of their own, so a changed
// default could otherwise pass unnoticed, and several of them count on these numbers, such as two
// lookups per fetch filling a limit of 8 in four fetches.
TEST(HoroscopeFetchLimits, TheProgramsBounds) {
  EXPECT_EQ(kDefaultFetchLimits.totalTimeout, 15s);
  EXPECT_EQ(kDefaultFetchLimits.lookupTimeout, 5s);
  EXPECT_EQ(kDefaultFetchLimits.resolutionDelay, 50ms);
  EXPECT_EQ(kDefaultFetchLimits.keptConnectionMaxIdle, 60s);
  EXPECT_EQ(kDefaultFetchLimits.connectAttemptDelay, 250ms);
  EXPECT_EQ(kDefaultFetchLimits.maxBodyBytes, 8u * 1024 * 1024);
  EXPECT_EQ(kMaxHttpLineLength, 16384u);
  EXPECT_EQ(kMaxLookupsRunning, 8);
}

struct CapCase;
void PrintTo(const CapCase& c, std::ostream* os);

struct CapCase {
  const char* name;
  std::string answer;
  bool closeAfter;
  // Where this is true the body must be exactly kAtCap, as that is what the test compares with.
  bool succeeds;
};

// Cuts the body into chunks of 300 bytes, so the total passes the cap only in the last one. 1000
// bytes become 300, 300, 300 and 100, announced as 12c, 12c, 12c and 64; with 1001 the last is 65.
// No chunk is over the cap by itself, so the client has to add them up. An empty body would give
// just the closing chunk.
std::string Chunked(const std::string& body) {
  std::string answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (std::size_t at = 0; at < body.size(); at += 300) {
    std::string piece = body.substr(at, 300);
    char size[16];
    // Chunk sizes are hexadecimal on the wire, and %zx is the format for a size_t. Pieces of at
    // most 300 bytes need no more than three digits.
    std::snprintf(size, sizeof size, "%zx", piece.size());
    answer += std::string(size) + "\r\n" + piece + "\r\n";
  }
  return answer + "0\r\n\r\n";
}

// These two must stay above kCaps, which copies them: objects like these are initialised in the
// order in which a file defines them.
const std::string kAtCap(1000, 'c');
const std::string kOverCap(1001, 'c');

// Each way of marking the end of a body is tried at 1000 bytes and at 1001. With Content-Length
// the size is known before the body, while in the other two forms it shows only as the bytes
// arrive.
const CapCase kCaps[] = {
    {"LengthAtTheCap", Ok(kAtCap), false, true},
    {"LengthOverTheCap", Ok(kOverCap), false, false},
    {"ChunkedAtTheCap", Chunked(kAtCap), false, true},
    {"ChunkedOverTheCap", Chunked(kOverCap), false, false},
    {"UntilCloseAtTheCap", "HTTP/1.1 200 OK\r\n\r\n" + kAtCap, true, true},
    {"UntilCloseOverTheCap", "HTTP/1.1 200 OK\r\n\r\n" + kOverCap, true, false},
};

class HoroscopeFetchBodyCap : public testing::TestWithParam<CapCase> {};

TEST_P(HoroscopeFetchBodyCap, BodyOverTheCapFails) {
  ConnectionScript script = {ExpectRequest(), Send(GetParam().answer)};
  if (GetParam().closeAfter) script.push_back(Close());
  ScriptedServer server({script});
  FetchLimits limits = TestLimits();
  // Equal to the size of kAtCap, so the cap itself is still allowed and one byte more is not.
  limits.maxBodyBytes = 1000;
  HoroscopeFetch fetch(server.Address(), limits);
  // A body over the cap isn't cut down to fit: the caller gets nothing.
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), GetParam().succeeds ? kAtCap : "");
}

INSTANTIATE_TEST_SUITE_P(Bodies, HoroscopeFetchBodyCap, testing::ValuesIn(kCaps),
                         [](const testing::TestParamInfo<CapCase>& info) { return info.param.name; });

TEST(HoroscopeFetchLimits, EightMebibytesIsTheProgramsCap) {
  const std::string atCap(8 * 1024 * 1024, 'z');
  // 8388609 is 8 * 1024 * 1024 + 1, one byte past the cap, and the extra "z" makes the body match
  // its header.
  ScriptedServer server({{ExpectRequest(), Send(Ok(atCap)), ExpectRequest(),
                          Send("HTTP/1.1 200 OK\r\nContent-Length: 8388609\r\n\r\n" + atCap + "z")}});
  // Built without limits, unlike the other tests, so that the program's own defaults apply.
  HoroscopeFetch fetch(server.Address());
  EXPECT_EQ(fetch.FetchHoroscopePage("aries.html"), atCap);
  EXPECT_EQ(fetch.FetchHoroscopePage("leo.html"), "");
  // The second request went out on the first connection, so a page of exactly the cap's size was
  // read to its end and left the connection fit for use.
  EXPECT_EQ(server.ConnectionsAccepted(), 1);
  EXPECT_EQ(server.Requests().size(), 2u);
}

// Defined here, where all the case structs are complete. A failing test is then shown with its
// row's name rather than with long answers or raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const UnsentCookieCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const SlowServerCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const LookupBoundCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const OneFamilyCase& c, std::ostream* os) { *os << c.name; }

}  // namespace
