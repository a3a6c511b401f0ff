// Why the client and this parser are written here rather than taken from a
// library: http_client.h. The answer is read as a small state machine over
// the input, the way the well-known push parsers (llhttp, picohttpparser)
// do it, but only with what a GET of a page needs: no request side, no
// upgrades, no pipelining.
// Only one line is ever buffered (a partial status, header or chunk-size
// line between Feed calls), so memory is bounded by the line limit and the
// body cap.
#include "http_response_parser.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "http_text.h"

namespace {

// A number of digits only in the given base, with at most maxDigits of them,
// or nothing. from_chars takes no sign and no blank for an unsigned type;
// the whole text must be the number.
std::optional<std::uint64_t> ParseDigits(std::string_view text, std::size_t maxDigits, int base) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An interim answer (1xx): its header block is all of it, and the final
// answer to the same request follows on the connection.
bool IsInterim(int statusCode) { return statusCode >= 100 && statusCode <= 199; }

// Decimal, as Content-Length and the status code: 19 digits always fit.
std::optional<std::uint64_t> ParseDecimal(std::string_view text) { return ParseDigits(text, 19, 10); }

// Hexadecimal, as a chunk size: 15 digits keep far below overflow.
std::optional<std::uint64_t> ParseHex(std::string_view text) { return ParseDigits(text, 15, 16); }

// The n-th (from 0) word of a line whose words are separated by blanks.
std::string_view Word(std::string_view line, int n) {
  for (int i = 0;; ++i) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::size_t end = std::min(line.find(' '), line.size());
    if (i == n) return line.substr(0, end);
    if (end == line.size()) return {};
    line.remove_prefix(end);
  }
}

// What the headers say about the body's framing.
struct FramingHeaders {
  std::string transferCodings;  // of every Transfer-Encoding header, joined by ','
  std::optional<std::uint64_t> contentLength;
  bool badContentLength = false;  // not a decimal number, or lengths that differ
};

FramingHeaders ReadFramingHeaders(const std::vector<HttpHeader>& headers) {
  FramingHeaders given;
  for (const HttpHeader& header : headers) {
    if (EqualsIgnoringCase(header.name, "Transfer-Encoding")) {
      if (!given.transferCodings.empty()) given.transferCodings += ',';
      given.transferCodings += header.value;
    } else if (EqualsIgnoringCase(header.name, "Content-Length")) {
      // "5, 5" or two equal headers are one length; anything else is no length.
      std::string_view list = header.value;
      while (true) {
        std::size_t comma = list.find(',');
        std::optional<std::uint64_t> value = ParseDecimal(TrimBlanks(list.substr(0, comma)));
        if (!value || (given.contentLength && *value != *given.contentLength)) {
          given.badContentLength = true;
          return given;
        }
        given.contentLength = value;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
    }
  }
  return given;
}

}  // namespace

HttpResponseParser::HttpResponseParser(std::size_t maxBodyBytes) : maxBodyBytes_(maxBodyBytes) {}

HttpResponseParser::State HttpResponseParser::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    if (closed_ || state_ == State::kFailed) break;
    if (state_ == State::kComplete) {
      extraBytes_ = true;
      break;
    }
    std::size_t used = state_ == State::kBody ? ParseBody(bytes) : ParseLines(bytes);
    bytes.remove_prefix(used);
  }
  return state_;
}

HttpResponseParser::State HttpResponseParser::FeedEndOfStream() {
  if (closed_) return state_;
  closed_ = true;
  switch (state_) {
    case State::kStatusLine:
    case State::kHeaders:
      Fail();
      break;
    case State::kBody:
      if (framing_ == Framing::kChunked) {
        Fail();
      } else {
        // A body until the close ends here; one of a Content-Length cut
        // short is kept as far as it came.
        Complete();
      }
      break;
    case State::kComplete:
    case State::kFailed:
      break;
  }
  return state_;
}

bool HttpResponseParser::ConnectionReusable() const {
  if (state_ != State::kComplete || closed_ || extraBytes_ || lengthAndChunked_ ||
      framing_ == Framing::kUntilClose || IsInterim(statusCode_)) {
    return false;
  }
  bool keepAliveAsked = false;
  for (const HttpHeader& header : headers_) {
    if (EqualsIgnoringCase(header.name, "Connection") ||
        EqualsIgnoringCase(header.name, "Proxy-Connection")) {
      if (ListHasToken(header.value, "close")) return false;
      keepAliveAsked = keepAliveAsked || ListHasToken(header.value, "keep-alive");
    }
  }
  // An HTTP/1.0 server closes after each answer unless it said otherwise.
  return !http10_ || keepAliveAsked;
}

// Gathers one line across Feed calls; true when its LF arrived. The line is
// handed back without its LF and without one CR before it. A line that
// arrived whole in bytes is a view into them, no copy; only one cut by the
// slicing is gathered in line_, and that view lasts until the next call.
bool HttpResponseParser::TakeLine(std::string_view bytes, std::size_t& used, std::string_view& line) {
  if (lineHandedOut_) {
    line_.clear();
    lineHandedOut_ = false;
  }
  std::size_t lf = bytes.find('\n');
  std::size_t take = lf == std::string_view::npos ? bytes.size() : lf;
  if (line_.size() + take > kMaxHttpLineLength) {
    Fail();
    used = bytes.size();
    return false;
  }
  if (lf == std::string_view::npos) {
    line_.append(bytes);
    used = bytes.size();
    return false;
  }
  used = lf + 1;
  if (line_.empty()) {
    line = bytes.substr(0, lf);
  } else {
    line_.append(bytes.substr(0, lf));
    line = line_;
    lineHandedOut_ = true;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

// Adds a status, header or trailer line to the answer's total; false, and
// the answer failed, once the total passes its bound.
bool HttpResponseParser::CountHeaderLine(std::string_view line) {
  headerBytes_ += line.size() + 1;
  if (headerBytes_ <= kMaxHttpHeaderBytes) return true;
  Fail();
  return false;
}

std::size_t HttpResponseParser::ParseLines(std::string_view bytes) {
  std::size_t used = 0;
  std::string_view line;
  if (!TakeLine(bytes, used, line) || !CountHeaderLine(line)) return used;
  if (state_ == State::kStatusLine) {
    // A stray empty line before the status line (say, after the previous
    // answer's body) is no status line.
    if (!line.empty()) OnStatusLine(line);
  } else {
    OnHeaderLine(line);
  }
  return used;
}

void HttpResponseParser::OnStatusLine(std::string_view line) {
  http10_ = Word(line, 0) == "HTTP/1.0";
  std::optional<std::uint64_t> code = ParseDecimal(Word(line, 1));
  statusCode_ = code && *code <= 999'999'999 ? static_cast<int>(*code) : -1;
  headers_.clear();
  state_ = State::kHeaders;
}

void HttpResponseParser::OnHeaderLine(std::string_view line) {
  if (line.empty()) {
    OnHeaderBlockEnd();
    return;
  }
  if (IsHttpBlank(line.front())) {
    // An obsolete folded continuation: one blank in place of the fold (RFC 9112 5.2).
    if (!headers_.empty()) {
      std::string_view more = TrimBlanks(line);
      if (!more.empty()) {
        if (!headers_.back().value.empty()) headers_.back().value += ' ';
        headers_.back().value.append(more);
      }
    }
    return;
  }
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;  // not a header; nothing to learn from it
  headers_.push_back({std::string(TrimBlanks(line.substr(0, colon))),
                      std::string(TrimBlanks(line.substr(colon + 1)))});
}

void HttpResponseParser::OnHeaderBlockEnd() {
  if (statusCode_ == 100) {
    // "100 Continue" is followed by the real answer.
    headers_.clear();
    statusCode_ = -1;
    state_ = State::kStatusLine;
    return;
  }
  headersComplete_ = true;
  state_ = State::kBody;
  if (AnswerHasNoBody()) {
    framing_ = Framing::kNone;
    Complete();
    return;
  }
  ChooseBodyFraming();
}

// Interim answers, 204 and 304 end with their header block, whatever
// their headers announce (RFC 9112 section 6.3).
bool HttpResponseParser::AnswerHasNoBody() const {
  return IsInterim(statusCode_) || statusCode_ == 204 || statusCode_ == 304;
}

// Where the body ends: Transfer-Encoding first, then Content-Length, else
// at the close (RFC 9112 section 6.3).
void HttpResponseParser::ChooseBodyFraming() {
  FramingHeaders given = ReadFramingHeaders(headers_);
  if (given.badContentLength) {
    Fail();
    return;
  }
  if (!given.transferCodings.empty()) {
    // Transfer-Encoding overrides Content-Length; a message with both may be
    // an attempt at smuggling, so its connection is not reused (RFC 9112 6.3).
    lengthAndChunked_ = given.contentLength.has_value();
    std::string_view last = given.transferCodings;
    std::size_t comma = last.rfind(',');
    if (comma != std::string_view::npos) last.remove_prefix(comma + 1);
    if (EqualsIgnoringCase(TrimBlanks(last), "chunked")) {
      framing_ = Framing::kChunked;
      chunkPart_ = ChunkPart::kSizeLine;
    } else {
      framing_ = Framing::kUntilClose;
    }
    return;
  }
  if (!given.contentLength) {
    framing_ = Framing::kUntilClose;
    return;
  }
  if (*given.contentLength > maxBodyBytes_) {
    Fail();
    return;
  }
  framing_ = Framing::kLength;
  remaining_ = *given.contentLength;
  // Room for the whole body at once (it is under the cap), and the one
  // byte that BodyRoom offers past its end: a large page is then copied
  // once, not again at every growth of the text.
  body_.reserve(static_cast<std::size_t>(remaining_) + 1);
  if (remaining_ == 0) Complete();
}

std::span<char> HttpResponseParser::BodyRoom(std::size_t atMost) {
  if (state_ != State::kBody || framing_ != Framing::kLength || closed_ || remaining_ == 0) return {};
  std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, atMost));
  if (room == remaining_) ++room;  // the byte after the body, if one came
  roomStart_ = body_.size();
  roomGiven_ = true;
  // Within the capacity reserved for the whole body: no reallocation.
  body_.resize(roomStart_ + room);
  return {body_.data() + roomStart_, room};
}

HttpResponseParser::State HttpResponseParser::BodyReceived(std::size_t filled) {
  if (!roomGiven_) return state_;
  roomGiven_ = false;
  filled = std::min(filled, body_.size() - roomStart_);
  if (filled > remaining_) {
    // Bytes came after the body: they belong to no answer of ours.
    extraBytes_ = true;
    filled = static_cast<std::size_t>(remaining_);
  }
  body_.resize(roomStart_ + filled);
  remaining_ -= filled;
  if (remaining_ == 0) Complete();
  return state_;
}

std::size_t HttpResponseParser::ParseBody(std::string_view bytes) {
  switch (framing_) {
    case Framing::kLength: {
      std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
      if (!AppendBody(bytes.substr(0, take))) return bytes.size();
      remaining_ -= take;
      if (remaining_ == 0) Complete();
      return take;
    }
    case Framing::kUntilClose:
      AppendBody(bytes);
      return bytes.size();
    case Framing::kNone:
      Complete();
      return 0;
    case Framing::kChunked:
      break;
  }

  std::size_t used = 0;
  std::string_view line;
  switch (chunkPart_) {
    case ChunkPart::kSizeLine:
      if (TakeLine(bytes, used, line)) OnChunkSizeLine(line);
      return used;
    case ChunkPart::kData: {
      std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
      if (!AppendBody(bytes.substr(0, take))) return bytes.size();
      remaining_ -= take;
      if (remaining_ == 0) chunkPart_ = ChunkPart::kDataEnd;
      return take;
    }
    case ChunkPart::kDataEnd:
      if (TakeLine(bytes, used, line)) {
        if (line.empty()) chunkPart_ = ChunkPart::kSizeLine;
        else Fail();
      }
      return used;
    case ChunkPart::kTrailers:
      // Trailer fields are read and dropped: nothing in them matters to a
      // page. They count with the headers, so that their number is bounded.
      if (TakeLine(bytes, used, line) && CountHeaderLine(line) && line.empty()) Complete();
      return used;
  }
  return bytes.size();
}

void HttpResponseParser::OnChunkSizeLine(std::string_view line) {
  std::string_view size = line.substr(0, line.find(';'));  // extensions are ignored
  std::optional<std::uint64_t> value = ParseHex(TrimBlanks(size));
  if (!value) {
    Fail();
    return;
  }
  if (*value == 0) {
    chunkPart_ = ChunkPart::kTrailers;
    return;
  }
  if (*value > maxBodyBytes_ - body_.size()) {
    Fail();
    return;
  }
  remaining_ = *value;
  chunkPart_ = ChunkPart::kData;
}

// What fits under the cap is kept even when more came, so that the body
// after a failure does not depend on how the bytes were sliced either.
bool HttpResponseParser::AppendBody(std::string_view bytes) {
  std::size_t room = maxBodyBytes_ - body_.size();
  body_.append(bytes.substr(0, room));
  if (bytes.size() > room) {
    Fail();
    return false;
  }
  return true;
}

void HttpResponseParser::Fail() {
  state_ = State::kFailed;
  line_.clear();
}

void HttpResponseParser::Complete() {
  state_ = State::kComplete;
  line_.clear();
}
