// The cookie jar: what a server sets and what goes back in the Cookie line.
#include "cookie_jar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cookie_date.h"
#include "cookie_date_forms.h"

namespace {

using namespace std::chrono;
using Clock = CookieJar::Clock;

// A fixed "now": 20 December 2026, 12:00 UTC.
const Clock::time_point kNow = time_point_cast<Clock::duration>(sys_days{2026y / December / 20} + hours(12));

// "name=vvv…", the pair pairLength bytes long.
std::string Pair(const std::string& name, std::size_t pairLength) {
  // The length has to be at least that of the name plus one, or the unsigned subtraction wraps
  // around. Pair("a", 4097) has 4095 times v, so name and value together make 4096 bytes without
  // the equals sign.
  return name + "=" + std::string(pairLength - name.size() - 1, 'v');
}

struct CookieCase {
  const char* name;
  std::vector<std::string> setCookies;  // in the order they arrived
  // The defaults describe one page setting a cookie and its neighbour in the same directory asking
  // for it. A case states only what differs from that.
  std::string setOnHost = "horoscope.example";
  std::string setOnPath = "/lov/tom/aries.html";
  std::string askHost = "horoscope.example";
  // In the same directory as setOnPath, so a cookie without a Path attribute, which gets the
  // default path /lov/tom, comes back.
  std::string askPath = "/lov/tom/leo.html";
  seconds later{0};  // how long after the answer the next request goes
  // The whole Cookie value. An empty text means that no cookie may be sent.
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CookieCase. With it a failure prints the case name rather than the raw bytes of the struct.
void PrintTo(const CookieCase& c, std::ostream* os) { *os << c.name; }

const CookieCase kCases[] = {
    {.name = "One", .setCookies = {"a=1"}, .expected = "a=1"},
    {.name = "InOrderOfCreation", .setCookies = {"a=1", "b=2"}, .expected = "a=1; b=2"},
    {.name = "LongerPathFirst", .setCookies = {"a=1; Path=/", "b=2; Path=/lov/tom", "c=3; Path=/lov"}, .expected = "b=2; c=3; a=1"},
    {.name = "BlanksAroundNameAndValueRemoved", .setCookies = {"  a = 1 ; Path=/"}, .expected = "a=1"},
    {.name = "ValueMayBeEmptyOrHoldEquals", .setCookies = {"a=", "b=x=y"}, .expected = "a=; b=x=y"},
    {.name = "WithoutEqualsIgnored", .setCookies = {"junk", "a=1"}, .expected = "a=1"},
    {.name = "EmptyNameIgnored", .setCookies = {"=x", "a=1"}, .expected = "a=1"},
    {.name = "SecureNeverSent", .setCookies = {"s=1; Secure", "p=2"}, .expected = "p=2"},
    {.name = "SecureWithoutCase", .setCookies = {"s=1; SECURE"}, .expected = ""},
    {.name = "HttpOnlyStillSentOverHttp", .setCookies = {"h=1; HttpOnly"}, .expected = "h=1"},
    {.name = "MaxAgeZeroNotSent", .setCookies = {"a=1; Max-Age=0"}, .expected = ""},
    {.name = "NegativeMaxAgeNotSent", .setCookies = {"a=1; Max-Age=-5"}, .expected = ""},
    {.name = "MaxAgeZeroDeletesAnEarlierCookie", .setCookies = {"a=1", "b=2", "a=1; Max-Age=0"}, .expected = "b=2"},
    {.name = "MaxAgeStillRunning", .setCookies = {"a=1; Max-Age=60"}, .later = seconds(59), .expected = "a=1"},
    {.name = "MaxAgeRunOut", .setCookies = {"a=1; Max-Age=60"}, .later = seconds(60), .expected = ""},
    {.name = "MalformedMaxAgeIgnored", .setCookies = {"a=1; Max-Age=1x; Max-Age=-"}, .later = hours(1000), .expected = "a=1"},
    {.name = "SignedMaxAgeOtherThanMinusIgnored", .setCookies = {"a=1; Max-Age=+0; Max-Age=--5; Max-Age= -"},
     .later = hours(1000), .expected = "a=1"},
    {.name = "MaxAgePastAnyNumberIsForever", .setCookies = {"a=1; Max-Age=99999999999999999999999999"},
     .later = hours(24 * 365 * 90), .expected = "a=1"},
    {.name = "ExpiresPast", .setCookies = {"a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT"}, .expected = ""},
    {.name = "ExpiresFuture", .setCookies = {"a=1; Expires=Thu, 21 Oct 2099 07:28:00 GMT"}, .expected = "a=1"},
    {.name = "MaxAgeWinsOverExpires", .setCookies = {"a=1; Max-Age=60; Expires=Wed, 21 Oct 2015 07:28:00 GMT",
                               "b=2; Expires=Thu, 21 Oct 2099 07:28:00 GMT; Max-Age=0"}, .expected = "a=1"},
    {.name = "BadExpiresIgnored", .setCookies = {"a=1; Expires=someday"}, .later = hours(1000), .expected = "a=1"},
    {.name = "SessionCookieLasts", .setCookies = {"a=1"}, .later = hours(24 * 365), .expected = "a=1"},
    {.name = "PathElsewhere", .setCookies = {"a=1; Path=/other"}, .expected = ""},
    {.name = "PathPrefixNotAtASegment", .setCookies = {"a=1; Path=/lov/to"}, .expected = ""},
    {.name = "PathWithClosingSlash", .setCookies = {"a=1; Path=/lov/"}, .expected = "a=1"},
    {.name = "PathIsTheWholeRequestPath", .setCookies = {"a=1; Path=/lov/tom/leo.html"}, .expected = "a=1"},
    {.name = "DefaultPathIsTheDirectory", .setCookies = {"a=1"}, .askPath = "/lov/other.html", .expected = ""},
    {.name = "RelativePathMeansDefault", .setCookies = {"a=1; Path=lov"}, .askPath = "/lov/tom/x", .expected = "a=1"},
    {.name = "DefaultPathAtTheRoot", .setCookies = {"a=1"}, .setOnPath = "/aries.html", .askPath = "/x/y", .expected = "a=1"},
    {.name = "SameNameReplacedKeepsItsPlace", .setCookies = {"a=1", "b=2", "a=3"}, .expected = "a=3; b=2"},
    {.name = "SameNameOtherPathIsAnother", .setCookies = {"a=1; Path=/", "a=2; Path=/lov"}, .expected = "a=2; a=1"},
    {.name = "HostOnlyNotForSubdomains", .setCookies = {"a=1"}, .askHost = "www.horoscope.example", .expected = ""},
    {.name = "HostOnlyNotForOtherHosts", .setCookies = {"a=1"}, .askHost = "other.example", .expected = ""},
    {.name = "DomainCoversSubdomains", .setCookies = {"a=1; Domain=.Horoscope.Example"}, .setOnHost = "www.horoscope.example",
     .askHost = "m.horoscope.example", .expected = "a=1"},
    {.name = "DomainCoversItself", .setCookies = {"a=1; Domain=horoscope.example"}, .expected = "a=1"},
    {.name = "DomainNotOfTheHostRejected", .setCookies = {"a=1; Domain=other.example", "b=2"}, .expected = "b=2"},
    {.name = "DomainOfASubdomainRejected", .setCookies = {"a=1; Domain=www.horoscope.example"}, .askHost = "www.horoscope.example",
     .expected = ""},
    {.name = "DomainSuffixNotAtADotRejected", .setCookies = {"a=1; Domain=scope.example"}, .expected = ""},
    {.name = "DomainOnAnIpAddress", .setCookies = {"a=1; Domain=0.0.1", "b=2; Domain=127.0.0.1"}, .setOnHost = "127.0.0.1",
     .askHost = "127.0.0.1", .expected = "b=2"},
    {.name = "EmptyDomainIgnored", .setCookies = {"a=1; Domain="}, .askHost = "www.horoscope.example", .expected = ""},
    {.name = "HostWithoutCase", .setCookies = {"a=1"}, .setOnHost = "Horoscope.EXAMPLE", .expected = "a=1"},
    {.name = "UnknownAttributesIgnored", .setCookies = {"a=1; Priority=High; SameSite=Lax; ; x"}, .expected = "a=1"},
    // Name and value together up to 4096 bytes; blanks around them and the
    // attributes do not count.
    {.name = "NameAndValueOf4096Kept", .setCookies = {Pair("a", 4097)}, .expected = Pair("a", 4097)},
    {.name = "NameAndValueOf4097Ignored", .setCookies = {Pair("a", 4098)}, .expected = ""},
    {.name = "LongNameCountsToo", .setCookies = {Pair(std::string(4000, 'n'), 4098)}, .expected = ""},
    {.name = "BlanksAndAttributesNotCounted", .setCookies = {" " + Pair("a", 4097) + " ; Path=/lov; Max-Age=60"},
     .expected = Pair("a", 4097)},
    {.name = "TooLongLeavesItsNamesakeAsItIs", .setCookies = {"a=1", Pair("a", 4098)}, .expected = "a=1"},
    // A control character other than HTAB in the name or the value drops
    // the line whole, and leaves a namesake as it is; one in an attribute
    // never reaches the Cookie line.
    {.name = "CrInTheValueIgnored", .setCookies = {"a=b\rX-Injected: 1", "c=1"}, .expected = "c=1"},
    {.name = "CrInTheNameIgnored", .setCookies = {"a\rX=1", "c=1"}, .expected = "c=1"},
    {.name = "NulInTheValueIgnored", .setCookies = {std::string("a=b\0c", 5), "c=1"}, .expected = "c=1"},
    {.name = "NulInTheNameIgnored", .setCookies = {std::string("a\0=1", 4), "c=1"}, .expected = "c=1"},
    {.name = "LfInTheValueIgnored", .setCookies = {"a=b\nX: 1"}, .expected = ""},
    {.name = "OtherControlsIgnored", .setCookies = {"a=\x01", "b=\x1F", "c=\x7F", "d=1"}, .expected = "d=1"},
    {.name = "ControlLeavesItsNamesakeAsItIs", .setCookies = {"a=1", "a=2\r"}, .expected = "a=1"},
    {.name = "TabInTheValueKept", .setCookies = {"a=b\tc"}, .expected = "a=b\tc"},
    {.name = "ControlInAnUnknownAttributeNotSent", .setCookies = {"a=1; Comment=\r\x01; X=\x7F"}, .expected = "a=1"},
    {.name = "HighBytesKept", .setCookies = {"a=\xC0\xE0\x80"}, .expected = "a=\xC0\xE0\x80"},
};

// One instance per row of kCases. Several rows come in pairs around an edge: a Max-Age of 60 still
// counts after 59 seconds and is over at 60, and /lov/tom covers the page while /lov/to, though a
// prefix of its path, ends inside a segment and does not.
class CookieRules : public testing::TestWithParam<CookieCase> {};

TEST_P(CookieRules, CookieLine) {
  const CookieCase& c = GetParam();
  CookieJar jar;
  // All lines are stored with the same time, so the clock cannot tell their order. Cookies with
  // paths of equal length still have to come out in the order they were stored, a=1 before b=2.
  for (const std::string& header : c.setCookies) jar.Store(header, c.setOnHost, c.setOnPath, kNow);
  Clock::time_point asked = kNow + c.later;
  // Drops and asks with one and the same moment, so a cookie whose time ends exactly then is gone
  // for both calls.
  jar.DropExpired(asked);
  // Longer paths come first, and the order of creation decides between equal ones: with paths /,
  // /lov/tom and /lov the cookies a, b and c are sent as b, c, a.
  EXPECT_EQ(jar.CookieHeaderFor(c.askHost, c.askPath, asked), c.expected);
}

// The case name becomes part of the test name, so it has to be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(SetCookie, CookieRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CookieCase>& info) { return info.param.name; });

// After 50 seconds a, with its 10, has run out. c still has 50 left, and b has no end at all, so
// it must not be taken for expired.
TEST(CookieJar, DropExpiredForgetsOnlyWhatRanOut) {
  CookieJar jar;
  jar.Store("a=1; Max-Age=10", "h.example", "/", kNow);
  jar.Store("b=2", "h.example", "/", kNow);
  jar.Store("c=3; Max-Age=100", "h.example", "/", kNow);
  jar.DropExpired(kNow + seconds(50));
  // The size is checked apart from the header, because a cookie that is merely not sent would
  // still be counted.
  EXPECT_EQ(jar.size(), 2u);
  EXPECT_EQ(jar.CookieHeaderFor("h.example", "/", kNow + seconds(50)), "b=2; c=3");
}

// "c<from>=v; c<from+1>=v; ..." up to c<to - 1>.
std::string NumberedPairs(int from, int to) {
  std::string pairs;
  // The separator goes in front of each pair but the first, so the result matches the Cookie value
  // exactly and is empty when the range is.
  for (int i = from; i < to; ++i) pairs += (pairs.empty() ? "c" : "; c") + std::to_string(i) + "=v";
  return pairs;
}

// Cookies c<from> to c<to - 1>, each with the default path "/lov".
void StoreNumbered(CookieJar& jar, int from, int to, Clock::time_point when, const std::string& attributes = "") {
  // The whole batch gets one time, so within it the age of a cookie is its place in the loop.
  for (int i = from; i < to; ++i) {
    jar.Store("c" + std::to_string(i) + "=v" + attributes, "h.example", "/lov/page", when);
  }
}

// Stores five cookies more than the jar holds. c0 to c4 have to make room, which leaves c5 to
// c(cap + 4) in their order.
TEST(CookieJarCap, PastTheCapTheOldestGo) {
  const int cap = static_cast<int>(CookieJar::kMaxCookies);
  // Session cookies, and persistent ones that all expire at one moment.
  for (const std::string attributes : {"", "; Max-Age=3600"}) {
    CookieJar jar;
    StoreNumbered(jar, 0, cap + 5, kNow, attributes);
    EXPECT_EQ(jar.size(), CookieJar::kMaxCookies) << attributes;
    // Comparing the whole header works while all kept pairs fit into the header limit. A pair like
    // c100=v takes 8 bytes with its separator, so a cap beyond roughly a thousand cookies would
    // break this comparison.
    EXPECT_EQ(jar.CookieHeaderFor("h.example", "/lov/page", kNow), NumberedPairs(5, cap + 5)) << attributes;
    jar.DropExpired(kNow + hours(2));
    // Two hours are past the 3600 seconds of the persistent cookies, which all go, while session
    // cookies have no end and all stay.
    EXPECT_EQ(jar.size(), attributes.empty() ? CookieJar::kMaxCookies : 0u) << attributes;
  }
}

TEST(CookieJarCap, ACookieSentRecentlyOutlastsOlderUnusedOnes) {
  const int cap = static_cast<int>(CookieJar::kMaxCookies);
  CookieJar jar;
  jar.Store("used=1; Path=/used", "h.example", "/", kNow);
  // Together with "used" this fills the jar exactly, so nothing has been pushed out yet.
  StoreNumbered(jar, 1, cap, kNow + seconds(1));
  // Sending "used" makes it the most recently used, though the first stored.
  EXPECT_EQ(jar.CookieHeaderFor("h.example", "/used/page", kNow + seconds(2)), "used=1");
  // Two cookies too many: c1 and c2 go, now the least recently used. If age since creation
  // decided, "used" would be the first to go.
  StoreNumbered(jar, cap, cap + 2, kNow + seconds(3));
  EXPECT_EQ(jar.size(), CookieJar::kMaxCookies);
  EXPECT_EQ(jar.CookieHeaderFor("h.example", "/used/page", kNow + seconds(4)), "used=1");
  // This path does not match /used, so the header shows the numbered cookies alone, from c3 on.
  EXPECT_EQ(jar.CookieHeaderFor("h.example", "/lov/page", kNow + seconds(4)), NumberedPairs(3, cap + 2));
}

TEST(CookieJarCap, ExpiredCookiesGoBeforeLiveOnes) {
  const int cap = static_cast<int>(CookieJar::kMaxCookies);
  CookieJar jar;
  StoreNumbered(jar, 0, cap - 1, kNow);
  // Stored last and so the most recently used, but its 60 seconds end at second 61, the very
  // moment the next cookie arrives.
  jar.Store("brief=1; Max-Age=60", "h.example", "/lov/page", kNow + seconds(1));
  // The jar is full; "brief" has run out but was not dropped yet, and it
  // goes before the least recently used live cookie.
  StoreNumbered(jar, cap - 1, cap, kNow + seconds(61));
  EXPECT_EQ(jar.size(), CookieJar::kMaxCookies);
  // All numbered cookies are still there, c0 included. By last use alone c0 would have made room
  // and "brief" would have stayed.
  EXPECT_EQ(jar.CookieHeaderFor("h.example", "/lov/page", kNow + seconds(62)), NumberedPairs(0, cap));
}

TEST(CookieJarCap, AReplacedCookieTakesNoSecondPlace) {
  const int cap = static_cast<int>(CookieJar::kMaxCookies);
  CookieJar jar;
  StoreNumbered(jar, 0, cap, kNow);
  // Sets the same names three more times in a jar that is already full. If a replacement were
  // counted as a new cookie before the old one left, each of these would push out another.
  for (int round = 0; round < 3; ++round) StoreNumbered(jar, 0, cap, kNow + seconds(round));
  EXPECT_EQ(jar.size(), CookieJar::kMaxCookies);
  // The order is still that of the first round, because a replaced cookie keeps its place.
  EXPECT_EQ(jar.CookieHeaderFor("h.example", "/lov/page", kNow + seconds(5)), NumberedPairs(0, cap));
}

// The Cookie line within 8 KiB: a header value of at most 8182 bytes, so
// that with "Cookie: " and CRLF the line has 8192.
static_assert(CookieJar::kMaxCookieHeaderValueBytes == 8182);

struct HeaderLimitCase {
  const char* name;
  std::vector<std::string> setCookies;  // in the order they arrived, each on /lov/page
  std::vector<std::string> sent;        // the pairs of the Cookie header, in order
};

void PrintTo(const HeaderLimitCase& c, std::ostream* os) { *os << c.name; }

const HeaderLimitCase kHeaderLimitCases[] = {
    {.name = "ExactlyFits", .setCookies = {Pair("a", 4091), Pair("b", 4089)},
     .sent = {Pair("a", 4091), Pair("b", 4089)}},
    {.name = "OneByteOverLeavesTheEarliestOut", .setCookies = {Pair("a", 4092), Pair("b", 4089)},
     .sent = {Pair("b", 4089)}},
    {.name = "ThreeFitAfterTheEarliest", .setCookies = {Pair("a", 10), Pair("b", 4000), Pair("c", 4000), Pair("d", 172)},
     .sent = {Pair("b", 4000), Pair("c", 4000), Pair("d", 172)}},
    {.name = "AsManyAsNeededLeftOut", .setCookies = {Pair("a", 4090), Pair("b", 4090), Pair("c", 4090), Pair("d", 4090)},
     .sent = {Pair("c", 4090), Pair("d", 4090)}},
    {.name = "TwoLongestNeverFit", .setCookies = {Pair("a", 4097), Pair("b", 4097)}, .sent = {Pair("b", 4097)}},
    // The earliest created goes although its shorter path puts it last.
    {.name = "EarliestCreatedNotLastSent", .setCookies = {Pair("a", 4092) + "; Path=/", Pair("b", 4089) + "; Path=/lov"},
     .sent = {Pair("b", 4089)}},
    {.name = "TheRestKeepTheirOrder",
     .setCookies = {Pair("a", 3000) + "; Path=/", Pair("b", 3000) + "; Path=/lov", Pair("c", 3000) + "; Path=/",
                    Pair("d", 100) + "; Path=/lov"},
     .sent = {Pair("b", 3000), Pair("d", 100), Pair("c", 3000)}},
    // A replaced cookie keeps its creation time, so it is still the earliest.
    {.name = "ReplacedKeepsItsCreationTime", .setCookies = {"a=1", Pair("b", 4089), Pair("a", 4092)},
     .sent = {Pair("b", 4089)}},
    // A cookie removed and set again is created anew.
    {.name = "DeletedAndSetAgainIsNew", .setCookies = {"a=1", Pair("b", 4089), "a=; Max-Age=0", Pair("a", 4092)},
     .sent = {Pair("a", 4092)}},
};

// The limit counts the pairs and the two bytes between them: 4091 + 2 + 4089 = 8182 just fits, and
// one byte more leaves out the earliest cookie. When one is not enough, the next earliest goes
// too: of four pairs of 4090 bytes the last two remain, again 8182.
class CookieHeaderLimit : public testing::TestWithParam<HeaderLimitCase> {};

TEST_P(CookieHeaderLimit, CookieLine) {
  const HeaderLimitCase& c = GetParam();
  CookieJar jar;
  // With one time for all, "earliest created" has to follow the order of storing. For a cookie
  // deleted and set again that is the later position, for a replaced one the first.
  for (const std::string& header : c.setCookies) jar.Store(header, "h.example", "/lov/page", kNow);
  std::string expected;
  // Joined as the jar joins them, with no separator before the first pair.
  for (const std::string& pair : c.sent) expected += (expected.empty() ? "" : "; ") + pair;
  const std::string header = jar.CookieHeaderFor("h.example", "/lov/page", kNow);
  // Holds the limit by itself, so it would also catch a row whose expected pairs are too long.
  EXPECT_LE(header.size(), CookieJar::kMaxCookieHeaderValueBytes);
  EXPECT_EQ(header, expected);
}

INSTANTIATE_TEST_SUITE_P(EightKiB, CookieHeaderLimit, testing::ValuesIn(kHeaderLimitCases),
                         [](const testing::TestParamInfo<HeaderLimitCase>& info) { return info.param.name; });

// A full jar of 60-byte pairs: 62 bytes each with its "; ", so the latest
// 132 fit (8182 = 132 * 62 - 2), and the 48 earliest are left out; they are
// still kept, and sent alone.
TEST(CookieLineLimit, AFullJarSendsItsLatestCookies) {
  CookieJar jar;
  std::vector<std::string> pairs;
  for (int i = 0; i < 180; ++i) {
    // Starting at 100 gives all names four characters, c100 to c279. Pair would keep the length at
    // 60 in any case, but the names stay uniform too.
    pairs.push_back(Pair("c" + std::to_string(100 + i), 60));
    jar.Store(pairs.back(), "h.example", "/lov/page", kNow);
  }
  std::string latest;
  for (int i = 48; i < 180; ++i) latest += (latest.empty() ? "" : "; ") + pairs[i];
  // Checks the expectation itself: it fills the limit to the last byte, so one more cookie could
  // not fit and one fewer would be too few.
  EXPECT_EQ(latest.size(), CookieJar::kMaxCookieHeaderValueBytes);
  EXPECT_EQ(jar.CookieHeaderFor("h.example", "/lov/page", kNow), latest);
  // Leaving a cookie out of the header must not remove it from the jar.
  EXPECT_EQ(jar.size(), 180u);
}

TEST(CookieLineLimit, CookiesLeftOutAreNotCountedAsUsed) {
  CookieJar jar;
  jar.Store("x=1; Path=/x", "h.example", "/", kNow);
  // Three such pairs would need 12274 bytes. The last two take 4090 + 2 + 4090 = 8182, so "a" is
  // left out of the next header.
  for (const char* name : {"a", "b", "c"}) jar.Store(Pair(name, 4090), "h.example", "/lov/page", kNow);
  EXPECT_EQ(jar.CookieHeaderFor("h.example", "/lov/page", kNow), Pair("b", 4090) + "; " + Pair("c", 4090));
  // Two past the cap: the least recently used go, "x" and then "a", which
  // was left out of the line and so not used since it was stored.
  for (int i = 0; i < static_cast<int>(CookieJar::kMaxCookies) - 2; ++i) {
    // Their path keeps them out of the headers asked for below, and their later time makes them
    // more recently used than the first four cookies.
    jar.Store("f" + std::to_string(i) + "=v; Path=/fill", "h.example", "/", kNow + seconds(1));
  }
  EXPECT_EQ(jar.size(), CookieJar::kMaxCookies);
  // "x" was stored first and not sent since, so it has gone and its path has nothing left to send.
  EXPECT_EQ(jar.CookieHeaderFor("h.example", "/x", kNow + seconds(2)), "");
  // Shows that "b" and "c" survived. Had one of them gone instead of "a", then "a" would fit again
  // and appear here.
  EXPECT_EQ(jar.CookieHeaderFor("h.example", "/lov/page", kNow + seconds(2)),
            Pair("b", 4090) + "; " + Pair("c", 4090));
}

struct DateCase {
  const char* text;
  // Empty when the text must be refused, as for a day the month does not have, an hour of 24, a
  // missing time or a year before 1601.
  std::optional<sys_seconds> expected;
};

const DateCase kDates[] = {
    {"Wed, 21 Oct 2015 07:28:00 GMT", sys_days{2015y / October / 21} + hours(7) + minutes(28)},
    {"Sunday, 06-Nov-94 08:49:37 GMT", sys_days{1994y / November / 6} + hours(8) + minutes(49) + seconds(37)},
    {"Sun Nov  6 08:49:37 1994", sys_days{1994y / November / 6} + hours(8) + minutes(49) + seconds(37)},
    {"6 november 2030 1:2:3", sys_days{2030y / November / 6} + hours(1) + minutes(2) + seconds(3)},
    {"Thu, 01 Jan 70 00:00:00 GMT", sys_days{1970y / January / 1}},
    {"Mon, 01 Jan 69 00:00:00 GMT", sys_days{2069y / January / 1}},
    {"Fri, 29 Feb 2028 23:59:59 GMT", sys_days{2028y / February / 29} + hours(23) + minutes(59) + seconds(59)},
    {"Thu, 31 Apr 2030 00:00:00 GMT", std::nullopt},
    {"Thu, 21 Oct 2030 24:00:00 GMT", std::nullopt},
    {"Thu, 21 Oct 1600 00:00:00 GMT", std::nullopt},
    {"Thu, 21 Oct 2030 GMT", std::nullopt},
    {"Thu, 32 Oct 2030 00:00:00 GMT", std::nullopt},
    {"Thu, 1 Oct 2030 7:0:0 GMT", sys_days{2030y / October / 1} + hours(7)},
    {"Thu, 21 Oct 20300 00:00:00 GMT", std::nullopt},
    {"Thu, 21 Oct 2030 123:00:00 GMT", std::nullopt},
    {"someday", std::nullopt},
    {"", std::nullopt},
};

// The parser looks for the parts of a date rather than for one fixed layout. The weekday is not
// held against the date: 29 February 2028 is a Tuesday, yet the row that calls it a Friday has to
// parse. Two-digit years turn at 70, so 70 means 1970 and 69 means 2069.
TEST(CookieDate, ReadsTheFormatsServersUse) {
  for (const DateCase& c : kDates) {
    std::optional<Clock::time_point> parsed = ParseCookieDate(c.text);
    if (!c.expected) {
      EXPECT_FALSE(parsed.has_value()) << c.text;
    } else {
      // Has to stop the test before the value is read from an empty optional.
      ASSERT_TRUE(parsed.has_value()) << c.text;
      // The clock may count in finer steps than seconds, so the result is brought down to the unit
      // of the table.
      EXPECT_EQ(floor<seconds>(*parsed), *c.expected) << c.text;
    }
  }
}

TEST(CookieDate, FarFutureStaysInTheClocksRange) {
  std::optional<Clock::time_point> parsed = ParseCookieDate("Fri, 31 Dec 9999 23:59:59 GMT");
  ASSERT_TRUE(parsed.has_value());
  // Year 9999 is too large for a clock that counts nanoseconds in 64 bits. An overflow would wrap
  // to some unrelated time, while a result held at the end of the range, in 2262, lies beyond
  // these 200 years.
  EXPECT_GT(*parsed, kNow + hours(24 * 365 * 200));
}

// The forms as servers write them, for the date RFC 7231 gives as its example.
TEST(CookieDate, TheThreeFormsOfOneSecond) {
  const sys_seconds when = sys_days{1994y / November / 6} + hours(8) + minutes(49) + seconds(37);
  EXPECT_EQ(FormatRfc1123Date(when), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(FormatRfc850Date(when), "Sunday, 06-Nov-94 08:49:37 GMT");
  // The day of the month is padded with a blank in this form and with a zero in the other two.
  EXPECT_EQ(FormatAsctimeDate(when), "Sun Nov  6 08:49:37 1994");
}

// Each second, written in the three forms, reads back as itself; the RFC 850
// form's two-digit year reads as 1970 to 2069, so outside those years it
// reads back a whole number of centuries away.
TEST(CookieDate, SecondsReadBackFromEachForm) {
  struct Row {
    sys_seconds when;
    // The date the RFC 850 form leads back to. 1601 is written as 01 and read as 2001, and 9999 is
    // written as 99 and read as 1999.
    sys_seconds fromTwoDigitYear;
  };
  const auto at = [](year_month_day date, int h, int m, int s) {
    return sys_days{date} + hours(h) + minutes(m) + seconds(s);
  };
  // The rows sit on the edges: the first year accepted, both sides of the change between 69 and
  // 70, and seconds just outside what a 64-bit nanosecond clock can hold, in 1677 and 2262. 29
  // February 2400 works in the short form because 2000 is a leap year as well.
  for (const Row& row : {
           Row{at(1601y / January / 1, 0, 0, 0), at(2001y / January / 1, 0, 0, 0)},
           Row{at(1677y / September / 21, 0, 12, 43), at(1977y / September / 21, 0, 12, 43)},
           Row{at(1969y / December / 31, 23, 59, 59), at(2069y / December / 31, 23, 59, 59)},
           Row{at(1970y / January / 1, 0, 0, 0), at(1970y / January / 1, 0, 0, 0)},
           Row{at(2000y / February / 29, 12, 30, 5), at(2000y / February / 29, 12, 30, 5)},
           Row{at(2069y / December / 31, 23, 59, 59), at(2069y / December / 31, 23, 59, 59)},
           Row{at(2070y / January / 1, 0, 0, 0), at(1970y / January / 1, 0, 0, 0)},
           Row{at(2262y / April / 12, 0, 0, 0), at(2062y / April / 12, 0, 0, 0)},
           Row{at(2400y / February / 29, 1, 2, 3), at(2000y / February / 29, 1, 2, 3)},
           Row{at(9999y / December / 31, 23, 59, 59), at(1999y / December / 31, 23, 59, 59)},
       }) {
    const std::string rfc1123 = FormatRfc1123Date(row.when);
    // Works in whole seconds and not in clock time, so dates outside the clock's range come back
    // unchanged instead of being moved to its ends.
    EXPECT_EQ(ParseCookieDateSeconds(rfc1123), row.when) << rfc1123;
    const std::string asctime = FormatAsctimeDate(row.when);
    EXPECT_EQ(ParseCookieDateSeconds(asctime), row.when) << asctime;
    const std::string rfc850 = FormatRfc850Date(row.when);
    // The text has lost the century, so the comparison is with the second column and not with the
    // date that was written.
    EXPECT_EQ(ParseCookieDateSeconds(rfc850), row.fromTwoDigitYear) << rfc850;
  }
}

// On the system clock, a date past its range is its earliest or latest time.
TEST(CookieDate, DatesPastTheClocksRange) {
  // These two equalities need a clock whose range ends between the dates, such as 64-bit
  // nanoseconds with about 1677 to 2262. A clock with coarser ticks could hold both dates as they
  // are.
  EXPECT_EQ(ParseCookieDate("Mon, 01 Jan 1601 00:00:00 GMT"), Clock::time_point::min());
  EXPECT_EQ(ParseCookieDate("Fri, 31 Dec 9999 23:59:59 GMT"), Clock::time_point::max());
  // One second after the epoch lies well inside the range and has to come through exactly.
  EXPECT_EQ(ParseCookieDate("Thu, 01 Jan 1970 00:00:01 GMT"), Clock::time_point(seconds(1)));
}

TEST(CookieMatching, DefaultPath) {
  // The path is cut before its last slash. If that slash is also the first character, or the path
  // is empty or does not start with one, the result is the root, never an empty text.
  EXPECT_EQ(CookieDefaultPath("/lov/tom/aries.html"), "/lov/tom");
  EXPECT_EQ(CookieDefaultPath("/aries.html"), "/");
  EXPECT_EQ(CookieDefaultPath(""), "/");
  EXPECT_EQ(CookieDefaultPath("relative"), "/");
  // A closing slash is itself the last one, so just that slash is dropped and the directory stays.
  EXPECT_EQ(CookieDefaultPath("/lov/tom/"), "/lov/tom");
}

}  // namespace
