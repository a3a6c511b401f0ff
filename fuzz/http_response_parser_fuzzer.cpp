// The HTTP response parser on any bytes, with the property the client relies
// on: the outcome does not depend on how the connection sliced the answer.
// The same bytes go to one parser in one piece, to a second one in slices of
// data-derived lengths, to a third one as the client reads them (a body of
// known length straight into the room the parser offers, in rooms of
// data-derived sizes) and (when short) to a fourth one byte by byte; all
// must end alike. A few invariants of the parser's own interface are
// checked on the way, and that no body passes its cap.
//
// Input: the answer's bytes first; the last bytes of the input (taken by
// FuzzedDataProvider from the end) choose the slicing, whether the server
// closes the connection at the end, and the body cap.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "http_response_parser.h"

namespace {

void Expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "http response parser: %s\n", what);
    std::abort();
  }
}

struct Setup {
  bool closeAtEnd;
  std::size_t maxBodyBytes;
  std::uint32_t sliceSeed;
};

// Slice lengths from 1 up to about 1.5 KiB, from a small generator so that a
// few input bytes describe any number of cuts.
std::vector<std::string_view> Slices(std::string_view answer, std::uint32_t seed) {
  std::vector<std::string_view> slices;
  std::uint32_t state = seed | 1u;
  for (std::size_t at = 0; at < answer.size();) {
    state = state * 1664525u + 1013904223u;
    const std::size_t limit = (state >> 28) < 8 ? 8 : 1500;  // mostly short slices
    const std::size_t length = 1 + (state >> 8) % limit;
    slices.push_back(answer.substr(at, length));
    at += slices.back().size();
  }
  return slices;
}

void CheckInterface(const HttpResponseParser& parser) {
  using State = HttpResponseParser::State;
  const State state = parser.state();
  if (state == State::kBody || state == State::kComplete) {
    Expect(parser.HeadersComplete(), "a body without complete headers");
  }
  if (parser.ConnectionReusable()) Expect(state == State::kComplete, "reusable before the end");
}

// What the client takes from a parser once the answer is over.
struct Outcome {
  HttpResponseParser::State state;
  bool headersComplete;
  int status;
  std::vector<HttpHeader> headers;
  std::string body;
  bool reusable;
};

void ExpectSameOutcome(const Outcome& a, const Outcome& b) {
  Expect(a.state == b.state, "state depends on slicing");
  if (a.state == HttpResponseParser::State::kFailed) return;  // nothing else is used
  Expect(a.headersComplete == b.headersComplete, "header end depends on slicing");
  Expect(a.status == b.status, "status depends on slicing");
  Expect(a.headers.size() == b.headers.size(), "header count depends on slicing");
  for (std::size_t i = 0; i < a.headers.size(); ++i) {
    Expect(a.headers[i].name == b.headers[i].name, "header name depends on slicing");
    Expect(a.headers[i].value == b.headers[i].value, "header value depends on slicing");
  }
  Expect(a.body == b.body, "body depends on slicing");
  Expect(a.reusable == b.reusable, "reuse depends on slicing");
}

// As the client reads: when the parser offers room in the body, the next
// bytes go straight there; otherwise the next slice goes to Feed.
void FeedThroughBodyRoom(HttpResponseParser& parser, std::string_view answer, const Setup& setup) {
  std::vector<std::string_view> slices = Slices(answer, setup.sliceSeed);
  std::size_t roomSize = 1 + setup.sliceSeed % 700;
  for (std::string_view slice : slices) {
    while (!slice.empty()) {
      std::span<char> room = parser.BodyRoom(roomSize);
      if (room.empty()) {
        parser.Feed(slice);
        break;
      }
      std::size_t take = std::min(room.size(), slice.size());
      slice.copy(room.data(), take);
      parser.BodyReceived(take);
      slice.remove_prefix(take);
      CheckInterface(parser);
    }
  }
  if (setup.closeAtEnd) {
    parser.BodyRoom(roomSize);
    parser.BodyReceived(0);  // the receive saw the close
  }
}

Outcome Finish(HttpResponseParser& parser, const Setup& setup) {
  if (setup.closeAtEnd) parser.FeedEndOfStream();
  CheckInterface(parser);
  Outcome outcome{parser.state(), parser.HeadersComplete(), parser.StatusCode(),
                  parser.Headers(), parser.TakeBody(), parser.ConnectionReusable()};
  if (outcome.state != HttpResponseParser::State::kFailed) {
    Expect(outcome.body.size() <= setup.maxBodyBytes, "body beyond its cap");
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  Setup setup{};
  setup.sliceSeed = provider.ConsumeIntegral<std::uint32_t>();
  const std::uint8_t flags = provider.ConsumeIntegral<std::uint8_t>();
  setup.closeAtEnd = (flags & 1) != 0;
  setup.maxBodyBytes = (flags & 2) != 0 ? provider.ConsumeIntegralInRange<std::size_t>(0, 2048)
                                        : kDefaultFetchLimits.maxBodyBytes;
  const std::string answer = provider.ConsumeRemainingBytesAsString();

  HttpResponseParser whole(setup.maxBodyBytes);
  if (!answer.empty()) whole.Feed(answer);
  const Outcome wholeOutcome = Finish(whole, setup);

  HttpResponseParser sliced(setup.maxBodyBytes);
  for (std::string_view slice : Slices(answer, setup.sliceSeed)) {
    sliced.Feed(slice);
    CheckInterface(sliced);
  }
  ExpectSameOutcome(wholeOutcome, Finish(sliced, setup));

  HttpResponseParser direct(setup.maxBodyBytes);
  FeedThroughBodyRoom(direct, answer, setup);
  ExpectSameOutcome(wholeOutcome, Finish(direct, setup));

  if (answer.size() <= 4096) {
    HttpResponseParser byteByByte(setup.maxBodyBytes);
    for (std::size_t i = 0; i < answer.size(); ++i) {
      byteByByte.Feed(std::string_view(answer).substr(i, 1));
    }
    ExpectSameOutcome(wholeOutcome, Finish(byteByByte, setup));
  }
  return 0;
}
