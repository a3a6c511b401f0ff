// The response parser, fed each answer whole, byte by byte and cut in two
// at every point: the outcome must not depend on how the bytes arrived.
#include "http_response_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

using State = HttpResponseParser::State;

// Everything a caller can read from a parser once its input has ended. The defaulted comparison
// checks all four fields together, so a cut that changes just the reusable flag fails a test as
// surely as a lost body byte.
struct Outcome {
  State state;
  // -1 when no status could be read. That alone fails nothing: "HTTP/1.1 2O0 OK" with a letter O
  // still completes with its body "x".
  int status;
  // After a failure this holds the body bytes accepted before it: a chunk of 5 cut off after "hel"
  // leaves "hel".
  std::string body;
  bool reusable;
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Outcome.
// The byte count is printed as well because a body may hold NULs and control characters that the
// quoted text doesn't show.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "{state " << static_cast<int>(o.state) << ", status " << o.status << ", body \"" << o.body
      << "\" (" << o.body.size() << " bytes), reusable " << o.reusable << "}";
}

struct ParserCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // A std::string, not a C string, since one body contains a NUL byte and several answers are put
  // together by the helpers below.
  std::string answer;
  bool closeAfter;  // the server closes after the bytes
  Outcome expected;
  // Last in the struct so that rows can leave it out. Just the rows about the cap set it, to 10
  // bytes.
  std::size_t maxBody = kDefaultFetchLimits.maxBodyBytes;
};

// The name alone: some answers are hundreds of thousands of bytes long and would bury a failure
// message.
void PrintTo(const ParserCase& c, std::ostream* os) { *os << c.name; }

// Runs one answer through a fresh parser, so nothing carries over between slicings. The cuts are
// offsets into the answer, ascending and none beyond its size: cuts {2, 5} of 8 bytes give feeds
// of bytes 0-1, 2-4 and 5-7. A descending cut would make cut - from wrap round and feed bytes
// twice.
Outcome Parse(const ParserCase& c, const std::vector<std::size_t>& cuts) {
  HttpResponseParser parser(c.maxBody);
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    parser.Feed(std::string_view(c.answer).substr(from, cut - from));
    from = cut;
  }
  // With a cut at the very end this feeds an empty view, and a cut at 0 does so in the loop above.
  // An empty feed must therefore change nothing.
  parser.Feed(std::string_view(c.answer).substr(from));
  if (c.closeAfter) parser.FeedEndOfStream();
  // The elements of a braced list are evaluated left to right, so the state and status are read
  // before the body is taken, and reusability after it.
  return {parser.state(), parser.StatusCode(), parser.TakeBody(), parser.ConnectionReusable()};
}

std::string AllByteValues() {
  std::string bytes;
  // The counter is an int because an unsigned char could never reach 256 and the loop would not
  // end. The bytes include CR, LF and NUL, which must pass through a counted body untouched.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// "X-Long: " takes 8 bytes and the CR one, so Line(1000) adds 991 letters and returns 1001 bytes
// with its LF. The argument must be at least 9: below that the unsigned subtraction wraps round to
// a huge count.
std::string Line(std::size_t bytesBeforeLf) {  // a header line of that many bytes before its LF, CR included
  std::string line = "X-Long: ";
  line.append(bytesBeforeLf - line.size() - 1, 'a');
  return line + "\r\n";
}

// Header lines of 1000 bytes each, together at least totalBytes.
std::string ManyHeaders(std::size_t totalBytes) {
  // Each line adds 1001 bytes, so the total overshoots by up to 1000: ManyHeaders(20000) makes 20
  // lines, 20020 bytes.
  std::string lines;
  while (lines.size() < totalBytes) lines += Line(1000);
  return lines;
}

// Limits are tested from both sides. A line may have 16384 bytes before its LF, CR included: "1;"
// with 16381 letters and a CR is exactly that, and one letter more fails. Digits are limited by
// count, not value: nineteen of Content-Length pass, twenty fail though the value is still 5.
// Where a failure leaves a body, its exact bytes are fixed too: under a cap of 10, a chunk of 5
// after one of 6 is refused by its size line, leaving "012345", while a body read until close
// keeps its first 10 bytes.
const ParserCase kCases[] = {
    {"ContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false,
     {State::kComplete, 200, "hello", true}},
    {"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false,
     {State::kComplete, 200, "hello", true}},
    {"ChunkedWithExtensionsAndTrailers",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n"
     "3;name=value\r\nhel\r\n2 ; x\r\nlo\r\n0;last\r\nExpires: never\r\nX-Trailer: 1\r\n\r\n",
     false, {State::kComplete, 200, "hello", true}},
    {"UntilClose", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\nall of it\r\n", true,
     {State::kComplete, 200, "all of it\r\n", false}},
    {"UntilCloseNotYetClosed", "HTTP/1.1 200 OK\r\n\r\npart", false,
     {State::kBody, 200, "part", false}},
    {"UnknownTransferCodingReadsUntilClose", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nzz", true,
     {State::kComplete, 200, "zz", false}},
    {"ContentLengthZero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false,
     {State::kComplete, 200, "", true}},
    {"NoContentReadsNoBody", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", false,
     {State::kComplete, 204, "", true}},
    {"NotModifiedReadsNoBody", "HTTP/1.1 304 Not Modified\r\nLocation: /x\r\n\r\n", false,
     {State::kComplete, 304, "", true}},
    {"ContinueThenAnswer", "HTTP/1.1 100 Continue\r\nX: 1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
     false, {State::kComplete, 200, "ok", true}},
    {"TwoContinues", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 NF\r\nContent-Length: 1\r\n\r\nx",
     false, {State::kComplete, 404, "x", true}},
    // Its final answer may still come: the connection is not reused.
    {"OtherInformationalIsTheAnswer", "HTTP/1.1 101 Switching\r\n\r\n", false,
     {State::kComplete, 101, "", false}},
    {"StatusWithoutNumber", "HTTP/1.1 OK\r\nContent-Length: 1\r\n\r\nx", false,
     {State::kComplete, -1, "x", true}},
    {"StatusNotDecimal", "HTTP/1.1 2O0 OK\r\nContent-Length: 1\r\n\r\nx", false,
     {State::kComplete, -1, "x", true}},
    {"StatusLineOfOneWord", "HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", false,
     {State::kComplete, -1, "x", true}},
    {"StatusWithoutReason", "HTTP/1.1 500\r\nContent-Length: 0\r\n\r\n", false,
     {State::kComplete, 500, "", true}},
    {"BareLineFeeds", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc", false,
     {State::kComplete, 200, "abc", true}},
    {"NamesWithoutCaseValuesTrimmed", "HTTP/1.1 200 OK\r\ncontent-LENGTH: \t 3 \t\r\n\r\nabc", false,
     {State::kComplete, 200, "abc", true}},
    {"ContentLengthCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello", true,
     {State::kComplete, 200, "hello", false}},
    {"ChunkedCutShortInData", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", true,
     {State::kFailed, 200, "hel", false}},
    {"ChunkedCutShortBeforeTrailers", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n",
     true, {State::kFailed, 200, "hello", false}},
    {"ClosedInStatusLine", "HTTP/1.1 2", true,
     {State::kFailed, -1, "", false}},
    {"ClosedInHeaders", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", true,
     {State::kFailed, 200, "", false}},
    {"ClosedBeforeAnything", "", true, {State::kFailed, -1, "", false}},
    {"ChunkedWinsOverContentLengthAndIsNotReused",
     "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false,
     {State::kComplete, 200, "hello", false}},
    {"ConnectionClose", "HTTP/1.1 200 OK\r\nConnection:  CLOSE \r\nContent-Length: 1\r\n\r\nx", false,
     {State::kComplete, 200, "x", false}},
    {"ProxyConnectionClose", "HTTP/1.1 200 OK\r\nProxy-Connection: Close\r\nContent-Length: 1\r\n\r\nx", false,
     {State::kComplete, 200, "x", false}},
    {"ConnectionKeepAlive", "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\nx", false,
     {State::kComplete, 200, "x", true}},
    {"Http10ClosesByDefault", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false,
     {State::kComplete, 200, "x", false}},
    {"BytesAfterTheAnswer", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxHTTP/1.1 200", false,
     {State::kComplete, 200, "x", false}},
    {"BadContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", false,
     {State::kFailed, 200, "", false}},
    {"NegativeContentLength", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false,
     {State::kFailed, 200, "", false}},
    {"DifferingContentLengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", false,
     {State::kFailed, 200, "", false}},
    {"RepeatedEqualContentLengths", "HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\nContent-Length: 5\r\n\r\nhello", false,
     {State::kComplete, 200, "hello", true}},
    {"ContentLengthWithPlusSign", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhello", false,
     {State::kFailed, 200, "", false}},
    {"ContentLengthOfTwentyDigits", "HTTP/1.1 200 OK\r\nContent-Length: 00000000000000000005\r\n\r\nhello", false,
     {State::kFailed, 200, "", false}},
    {"ContentLengthOfNineteenDigits", "HTTP/1.1 200 OK\r\nContent-Length: 0000000000000000005\r\n\r\nhello", false,
     {State::kComplete, 200, "hello", true}},
    {"StatusWithPlusSign", "HTTP/1.1 +200 OK\r\nContent-Length: 1\r\n\r\nx", false,
     {State::kComplete, -1, "x", true}},
    {"StatusOverNineDigits", "HTTP/1.1 1000000000 OK\r\nContent-Length: 1\r\n\r\nx", false,
     {State::kComplete, -1, "x", true}},
    {"ChunkSizeInUpperCaseHex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n",
     false, {State::kComplete, 200, "0123456789", true}},
    {"ChunkSizeWithHexPrefix", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n",
     false, {State::kFailed, 200, "", false}},
    {"ChunkSizeWithSign", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n",
     false, {State::kFailed, 200, "", false}},
    {"ChunkSizeOfSixteenHexDigits",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0000000000000005\r\nhello\r\n0\r\n\r\n",
     false, {State::kFailed, 200, "", false}},
    {"BadChunkSize", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n", false,
     {State::kFailed, 200, "", false}},
    {"ChunkWithoutLineEnd", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n0\r\n\r\n", false,
     {State::kFailed, 200, "ab", false}},
    {"AllByteValuesInBody", "HTTP/1.1 200 OK\r\nContent-Length: 256\r\n\r\n" + AllByteValues(), false,
     {State::kComplete, 200, AllByteValues(), true}},
    {"HeaderLineAtTheLimit", "HTTP/1.1 200 OK\r\n" + Line(16384) + "Content-Length: 1\r\n\r\nx", false,
     {State::kComplete, 200, "x", true}},
    {"HeaderLineOverTheLimit", "HTTP/1.1 200 OK\r\n" + Line(16385) + "Content-Length: 1\r\n\r\nx", false,
     {State::kFailed, 200, "", false}},
    {"StatusLineOverTheLimit", "HTTP/1.1 200 " + std::string(16372, 'K') + "\r\n\r\n", false,
     {State::kFailed, -1, "", false}},
    {"StatusLineOverTheLimitWithoutLineFeedYet", "HTTP/1.1 200 " + std::string(16373, 'K'), false,
     {State::kFailed, -1, "", false}},
    {"ManyHeaderLinesOverTheTotal", "HTTP/1.1 200 OK\r\n" + ManyHeaders(kMaxHttpHeaderBytes + 10000) + "\r\n", false,
     {State::kFailed, 200, "", false}},
    {"ManyHeaderLinesUnderTheTotal", "HTTP/1.1 200 OK\r\n" + ManyHeaders(kMaxHttpHeaderBytes / 2) + "Content-Length: 0\r\n\r\n",
     false, {State::kComplete, 200, "", true}},
    {"ManyTrailerLinesOverTheTotal",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n" +
         ManyHeaders(kMaxHttpHeaderBytes + 10000) + "\r\n",
     false, {State::kFailed, 200, "hello", false}},
    {"HeadersAndTrailersTogetherOverTheTotal",
     "HTTP/1.1 200 OK\r\n" + ManyHeaders(kMaxHttpHeaderBytes / 2) + "Transfer-Encoding: chunked\r\n\r\n"
         "5\r\nhello\r\n0\r\n" + ManyHeaders(kMaxHttpHeaderBytes / 2 + 2000) + "\r\n",
     false, {State::kFailed, 200, "hello", false}},
    {"TrailerLinesUnderTheTotal",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n" + ManyHeaders(20000) + "\r\n",
     false, {State::kComplete, 200, "hello", true}},
    {"ChunkSizeLineOverTheLimit",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + std::string(16382, 'e') + "\r\nx\r\n0\r\n\r\n",
     false, {State::kFailed, 200, "", false}},
    {"ChunkSizeLineAtTheLimit",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + std::string(16381, 'e') + "\r\nx\r\n0\r\n\r\n",
     false, {State::kComplete, 200, "x", true}},
    {"BodyAtTheCap", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", false,
     {State::kComplete, 200, "0123456789", true}, 10},
    {"LengthOverTheCap", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n0123456789A", false,
     {State::kFailed, 200, "", false}, 10},
    {"ChunksOverTheCap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n5\r\n6789A\r\n0\r\n\r\n",
     false, {State::kFailed, 200, "012345", false}, 10},
    {"ChunksAtTheCap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n4\r\n6789\r\n0\r\n\r\n",
     false, {State::kComplete, 200, "0123456789", true}, 10},
    {"UntilCloseOverTheCap", "HTTP/1.1 200 OK\r\n\r\n0123456789A", true,
     {State::kFailed, 200, "0123456789", false}, 10},
};

class ParserSlicing : public testing::TestWithParam<ParserCase> {};

// No cuts means a single Feed of everything. If this fails as well, the outcome is wrong even
// without any slicing.
TEST_P(ParserSlicing, WholeAnswer) { EXPECT_EQ(Parse(GetParam(), {}), GetParam().expected); }

TEST_P(ParserSlicing, ByteByByte) {
  std::vector<std::size_t> cuts;
  // An answer of n bytes gets n - 1 cuts, and Parse feeds the last byte after its loop. For the
  // empty answer the loop doesn't run and one empty feed remains. Each CR is parted from its LF
  // here, and each digit of a length from the next.
  for (std::size_t i = 1; i < GetParam().answer.size(); ++i) cuts.push_back(i);
  EXPECT_EQ(Parse(GetParam(), cuts), GetParam().expected);
}

TEST_P(ParserSlicing, CutInTwoAtEveryPoint) {
  const ParserCase& c = GetParam();
  // The long answers have up to a million cut points; a few hundred spread
  // over them (and every one near the end) are plenty there.
  std::size_t step = 1;
  // Each cut parses the whole answer again, so the cost is cuts times length, and the longest
  // answers get only about 60 cuts. One of 16424 bytes gets a step of 16424 / 500 = 32, some 514
  // cuts. Neither division can give 0, which would make the loop below endless.
  if (c.answer.size() > 65536) step = c.answer.size() / 60;
  else if (c.answer.size() > 4096) step = c.answer.size() / 500;
  // The end itself is a valid cut, but a step above 1 may jump over it; the loop after this one
  // makes sure of it.
  for (std::size_t cut = 0; cut <= c.answer.size(); cut += step) {
    // ASSERT stops at the first bad cut, where EXPECT could report hundreds for one fault.
    ASSERT_EQ(Parse(c, {cut}), c.expected) << "cut at " << cut;
  }
  // Covers the end and the 31 offsets before it, where an answer's last bytes and its final blank
  // line lie. The second condition keeps the offset above 0 on short answers and skips the empty
  // one. With a step of 1 these cuts merely repeat earlier ones.
  for (std::size_t back = 0; back < 32 && back < c.answer.size(); ++back) {
    ASSERT_EQ(Parse(c, {c.answer.size() - back}), c.expected) << "cut at end - " << back;
  }
}

// As the client reads: whenever the parser offers room in the body, the
// next bytes go straight there, as many as the room holds; otherwise a read
// of at most feedSize bytes goes to Feed. A read takes only what has
// arrived: the bytes come in two parts, the second once the first is read.
// Reading stops when the answer is over, as the client's does, so bytes
// after it count only when the read that ended it took them. A close comes
// after an offered room that stayed empty, as when the receive into it saw
// the close.
Outcome ReadAsTheClient(const ParserCase& c, std::size_t firstPart, std::size_t roomSize, std::size_t feedSize) {
  HttpResponseParser parser(c.maxBody);
  const std::string_view wire = c.answer;
  // firstPart may equal the answer's size, which leaves the second part empty, but must not exceed
  // it, or substr throws.
  for (std::string_view part : {wire.substr(0, firstPart), wire.substr(firstPart)}) {
    // Each pass must take at least one byte or this never ends, so feedSize must not be 0.
    while (!part.empty() && parser.state() != State::kFailed && parser.state() != State::kComplete) {
      // Asked again before each read, because the last one may have moved the parser from headers
      // into the body, or from chunk data to the next size line.
      std::span<char> room = parser.BodyRoom(roomSize);
      // The room's own size bounds the read, not roomSize: the parser decides how much it really
      // offers.
      std::size_t take = std::min(room.empty() ? feedSize : room.size(), part.size());
      if (room.empty()) {
        // A slice can run past the blank line and carry the first body bytes with it, so bytes fed
        // and bytes placed in the room must join into one body in order.
        parser.Feed(part.substr(0, take));
      } else {
        part.copy(room.data(), take);
        // The room may be larger than what arrived; this count tells the parser how much of it is
        // filled.
        parser.BodyReceived(take);
      }
      part.remove_prefix(take);
    }
  }
  if (c.closeAfter) {
    // This also runs when the parser is still in the headers, has failed or is complete, so asking
    // for room and reporting 0 bytes must do no harm there and must add nothing to the body.
    parser.BodyRoom(roomSize);
    parser.BodyReceived(0);
    parser.FeedEndOfStream();
  }
  return {parser.state(), parser.StatusCode(), parser.TakeBody(), parser.ConnectionReusable()};
}

TEST_P(ParserSlicing, BodyReadStraightIntoItsRoom) {
  const ParserCase& c = GetParam();
  for (std::size_t roomSize : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
    // Slices of 1 end exactly at the blank line, so the body starts in its room. The last size
    // feeds the whole answer at once; the added 1 keeps it above 0 for the empty answer.
    for (std::size_t feedSize : {std::size_t{1}, std::size_t{7}, c.answer.size() + 1}) {
      EXPECT_EQ(ReadAsTheClient(c, c.answer.size(), roomSize, feedSize), c.expected)
          << "rooms of " << roomSize << ", slices of " << feedSize;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ParserSlicing, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ParserCase>& info) { return info.param.name; });

// Bytes that follow a Content-Length body, whether the body's end came
// through Feed or straight into its room, and however the reads fell: the
// connection is not reused. The one split left out is the one at the
// answer's end: what follows then arrives only after the answer is over,
// when no read of it can see it (the next fetch looks before its request).
TEST(HttpResponseParserReuse, BytesAfterALengthBodyAreSeenHoweverTheReadsFell) {
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
  // Nothing, which must leave the connection reusable; the smallest possible surplus; and a
  // complete second answer, whose "later" must not get into the body.
  for (std::string followedBy : {"", "\n", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nlater"}) {
    const ParserCase c{"followed", answer + followedBy, false, {State::kComplete, 200, "hello", followedBy.empty()}};
    for (std::size_t roomSize : {std::size_t{1}, std::size_t{3}, std::size_t{64} << 10}) {
      for (std::size_t feedSize : {std::size_t{1}, std::size_t{16} << 10}) {
        // Because reading stops once the answer is complete, the read that takes the final "o"
        // must also take at least one byte beyond it for the surplus to be noticed, even when
        // rooms of 1 are asked for.
        for (std::size_t firstPart = 0; firstPart <= c.answer.size(); ++firstPart) {
          // The answer is 43 bytes, so with "\n" after it the first part runs from 0 to 44 without
          // 43. When nothing follows, no split is left out.
          if (!followedBy.empty() && firstPart == answer.size()) continue;
          ASSERT_EQ(ReadAsTheClient(c, firstPart, roomSize, feedSize), c.expected)
              << "followed by " << followedBy.size() << " bytes, rooms of " << roomSize << ", reads of "
              << feedSize << ", first part " << firstPart;
        }
      }
    }
  }
}

TEST(HttpResponseParser, KeepsTheFinalAnswersHeadersInOrder) {
  HttpResponseParser parser;
  // One input for several rules: the headers of the 100 answer are dropped, values lose the blanks
  // around them, the indented line joins the value before it with a single space, and the line
  // without a colon is skipped without failing the answer.
  parser.Feed("HTTP/1.1 100 Continue\r\nSet-Cookie: early=1\r\n\r\n"
              "HTTP/1.1 200 OK\r\nSet-Cookie:  a=1 \r\nset-cookie2: b=2\r\nX-Folded: one\r\n  two\r\n"
              "no colon here\r\nContent-Length: 0\r\n\r\n");
  ASSERT_EQ(parser.state(), State::kComplete);
  std::vector<std::pair<std::string, std::string>> headers;
  // Names are compared as they were sent, so "set-cookie2" must stay in lower case although
  // lookups ignore case.
  for (const HttpHeader& header : parser.Headers()) headers.emplace_back(header.name, header.value);
  EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{
                         {"Set-Cookie", "a=1"}, {"set-cookie2", "b=2"}, {"X-Folded", "one two"},
                         {"Content-Length", "0"}}));
}

TEST(HttpResponseParser, HeadersCompleteBeforeTheBody) {
  HttpResponseParser parser;
  // Just 3 of the 9 announced bytes have come, so the status and headers must be readable while
  // the state is still kBody.
  parser.Feed("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n<ht");
  EXPECT_TRUE(parser.HeadersComplete());
  EXPECT_EQ(parser.state(), State::kBody);
  EXPECT_EQ(parser.StatusCode(), 404);
}

TEST(HttpResponseParser, InputAfterAFailureChangesNothing) {
  HttpResponseParser parser;
  parser.Feed("HTTP/1.1 200 OK\r\nContent-Length: zz\r\n\r\n");
  ASSERT_EQ(parser.state(), State::kFailed);
  // A complete, valid answer: a parser that started afresh after its failure would reach kComplete
  // here and hold "x".
  parser.Feed("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
  parser.FeedEndOfStream();
  EXPECT_EQ(parser.state(), State::kFailed);
  EXPECT_EQ(parser.TakeBody(), "");
}

}  // namespace
