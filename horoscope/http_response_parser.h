#pragma once
// A push parser for one HTTP/1.1 answer to a GET: no I/O, bytes in, state
// out. The answer may arrive in any slicing, byte by byte included, and the
// outcome is the same. It skips "100 Continue" answers, enforces the line
// length limit, and finds the body's end by Content-Length, by the chunked
// coding (extensions ignored, trailers counted with the headers and then
// discarded) or by the close of the connection, as RFC 9112 section 6
// prescribes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fetch_limits.h"

struct HttpHeader {
  std::string name;   // as sent, blanks around it removed
  std::string value;  // blanks (space, tab) around it removed
};

class HttpResponseParser {
 public:
  enum class State {
    kStatusLine,  // waiting for (the rest of) a status line
    kHeaders,     // inside a header block
    kBody,        // the final answer's headers are read; its body is coming
    kComplete,    // the answer is over
    kFailed,      // the answer is unusable; further input is ignored
  };

  explicit HttpResponseParser(std::size_t maxBodyBytes = kDefaultFetchLimits.maxBodyBytes);

  // Bytes as they came from the connection. Bytes after the end of the
  // answer are not part of it, and the connection is then not reusable.
  State Feed(std::string_view bytes);
  // The server closed the connection: ends a close-delimited body, shortens
  // a Content-Length body, fails everything else that is not complete.
  State FeedEndOfStream();

  // Room at the end of a body of known length (Content-Length) for at most
  // atMost bytes read straight from the connection, so that they need no
  // copy; empty when the parser is anywhere else, and the bytes go to Feed.
  // When the rest of the body fits, the room holds one byte more: a read
  // that ends the body then takes a byte that followed it, as a read
  // through Feed would, and the connection is not reused. BodyReceived
  // must follow, before any other call, with how much of the room was
  // filled (0 when nothing came).
  std::span<char> BodyRoom(std::size_t atMost);
  State BodyReceived(std::size_t filled);

  State state() const { return state_; }
  // The final answer's header block has been read (state kBody or kComplete,
  // or a body failure after it).
  bool HeadersComplete() const { return headersComplete_; }

  // The second blank-separated word of the final status line as a decimal
  // number, or -1 when it is none (or no status line was read yet).
  int StatusCode() const { return statusCode_; }
  // The final answer's header lines, in order.
  const std::vector<HttpHeader>& Headers() const { return headers_; }
  // Hands the decoded body over (so far; the whole body once kComplete),
  // leaving the parser's empty.
  std::string TakeBody() { return std::move(body_); }
  // The headers are read and the body runs until the server closes.
  bool BodyEndsAtClose() const { return headersComplete_ && framing_ == Framing::kUntilClose; }

  // The connection may carry the next request: the answer is complete, its
  // end was known without a close, it is a final answer (after an interim
  // 1xx other than 100 the final one may still come), it did not ask for a
  // close, gave not both Content-Length and chunked, and nothing followed it.
  bool ConnectionReusable() const;

 private:
  enum class Framing { kNone, kLength, kChunked, kUntilClose };
  enum class ChunkPart { kSizeLine, kData, kDataEnd, kTrailers };

  std::size_t ParseLines(std::string_view bytes);
  std::size_t ParseBody(std::string_view bytes);
  bool TakeLine(std::string_view bytes, std::size_t& used, std::string_view& line);
  void OnStatusLine(std::string_view line);
  void OnHeaderLine(std::string_view line);
  void OnHeaderBlockEnd();
  bool CountHeaderLine(std::string_view line);
  bool AnswerHasNoBody() const;
  void ChooseBodyFraming();
  void OnChunkSizeLine(std::string_view line);
  bool AppendBody(std::string_view bytes);
  void Fail();
  void Complete();

  std::size_t maxBodyBytes_;
  State state_ = State::kStatusLine;
  bool headersComplete_ = false;
  int statusCode_ = -1;
  bool http10_ = false;
  std::vector<HttpHeader> headers_;
  std::size_t headerBytes_ = 0;  // of all status, header and trailer lines so far
  std::string line_;  // the line being gathered across Feed calls
  bool lineHandedOut_ = false;  // line_ holds a line already handed out
  Framing framing_ = Framing::kNone;
  ChunkPart chunkPart_ = ChunkPart::kSizeLine;
  std::uint64_t remaining_ = 0;  // of the Content-Length body or the current chunk
  bool lengthAndChunked_ = false;
  bool extraBytes_ = false;
  bool closed_ = false;
  std::string body_;
  std::size_t roomStart_ = 0;  // where the room BodyRoom gave begins in body_
  bool roomGiven_ = false;
};
