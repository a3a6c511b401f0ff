#include "text_extraction.h"

#include <algorithm>
#include <cstring>

std::string ReplaceAll(std::string_view source, std::string_view pattern,
                       std::string_view replacement) {
  if (pattern.empty() || source.empty()) return std::string(source);
  std::string result;
  result.reserve(source.size());
  std::size_t from = 0;  // the search goes on right after the last occurrence
  for (std::size_t at = source.find(pattern); at != std::string_view::npos;
       at = source.find(pattern, from)) {
    result.append(source.substr(from, at - from)).append(replacement);
    from = at + pattern.size();
  }
  result.append(source.substr(from));
  return result;
}

// How the text comes out of the page. The page counts from its first marker
// "begin-->" on, less the page's last character (the whole page when there
// is no marker); every marker in that stretch is removed, then every "<p>" of
// what is left, and the text is what then stands before the first "<", or
// nothing when no "<" is left.
//
// Neither literal can overlap itself or the other, so each removal takes out
// every place where the literal stands, and the stretch can be read once,
// forwards, removing as it goes. A "<" is taken out with a "<p>" when the two
// characters after it, once markers are gone, are "p>"; the first "<" that is
// not ends the text. Only at a "<" or a marker can anything be removed or
// end, so the text between two of them is written in one piece. The text is
// never longer than what has been read to make it, so it is written over
// the page itself, behind the reading.
//
// The next "<" and the next marker are found with memchr and
// std::string_view::find, which the C library already runs with the
// processor's vectors. There is no vector code of our own: horoscope pages
// are a few kilobytes, taken in well under a microsecond either way, and
// even a page of megabytes stays within a few times a memcpy of it.
namespace {

constexpr std::string_view kMarker = "begin-->";
constexpr std::string_view kParagraph = "<p>";

class Extraction {
 public:
  // The text is written to out, which may be where the stretch itself
  // stands: the text never gets ahead of what has been read.
  Extraction(const char* stretch, std::size_t size, char* out)
      : in_(stretch), size_(size), out_(out) {}

  std::size_t Written() const { return written_; }

  // Reads the stretch; returns false when no "<" was left, which makes the
  // text empty. Every step starts at a position that no removal covers and
  // returns the next such position.
  bool Run() {
    std::size_t i = 0;
    while (true) {
      const std::size_t place = CopyToNextPlace(i);
      if (place == size_) return false;
      if (MarkerAt(place)) {
        i = place + kMarker.size();
      } else if (const std::size_t end = ParagraphEnd(place); end != 0) {
        i = end;
      } else {
        return true;  // a "<" that stays ends the text
      }
    }
  }

 private:
  // Puts the next bytes of the text after those already written. Before the
  // first removal the text stands where it is read and nothing moves.
  void Emit(const char* from, std::size_t length) {
    char* const to = out_ + written_;
    if (to != from) {
      // The text is written behind the reading, so a forward copy is safe;
      // the few bytes between removals on a crowded page go one by one.
      if (length <= kNear) {
        for (std::size_t k = 0; k < length; ++k) to[k] = from[k];
      } else {
        std::memmove(to, from, length);
      }
    }
    written_ += length;
  }

  bool MarkerAt(std::size_t i) const {
    return std::string_view(in_ + i, size_ - i).starts_with(kMarker);
  }

  // For the "<" at i: the position after its "<p>", markers inside it
  // included, or 0 when the "<" is followed by anything else and stays.
  std::size_t ParagraphEnd(std::size_t i) const {
    if (size_ - i >= kParagraph.size() && in_[i + 1] == 'p' && in_[i + 2] == '>') return i + 3;
    const std::size_t p = SkipMarkers(i + 1);
    if (p == size_ || in_[p] != 'p') return 0;
    const std::size_t gt = SkipMarkers(p + 1);
    if (gt == size_ || in_[gt] != '>') return 0;
    return gt + 1;
  }

  // The first position from i on that no marker covers. Markers never
  // overlap, so from a position outside them they can only follow one
  // another.
  std::size_t SkipMarkers(std::size_t i) const {
    while (MarkerAt(i)) i += kMarker.size();
    return i;
  }

  // Writes the text from i up to the next "<" or marker and returns where
  // that stands, or the end of the stretch.
  std::size_t CopyToNextPlace(std::size_t i) {
    if (nextMarker_ == kUnsearched || nextMarker_ < i) nextMarker_ = FindMarker(i);
    if (nextLessThan_ == kUnsearched || nextLessThan_ < i) nextLessThan_ = FindLessThan(i);
    const std::size_t place = std::min(nextMarker_, nextLessThan_);
    Emit(in_ + i, place - i);
    return place;
  }

  // The next "<" and the next marker from i on, or the end of the stretch.
  // On a page crowded with removals the next one is a few bytes on, where
  // looking at those bytes costs less than calling the C library's search;
  // past them, memchr and find go through long text many bytes at a time.
  // A "<" is looked for so only while the last one was near: on a page of
  // paragraphs, every few hundred bytes, the look would be wasted.
  std::size_t FindLessThan(std::size_t i) {
    if (lessThanNear_) {
      for (const std::size_t near = std::min(size_, i + kNear); i < near; ++i) {
        if (in_[i] == '<') return i;
      }
    }
    const void* found = std::memchr(in_ + i, '<', size_ - i);
    const std::size_t at =
        found == nullptr ? size_ : static_cast<std::size_t>(static_cast<const char*>(found) - in_);
    lessThanNear_ = at - i < kNear;
    return at;
  }
  std::size_t FindMarker(std::size_t i) const {
    for (const std::size_t near = std::min(size_, i + kNear); i < near; ++i) {
      if (in_[i] == kMarker.front() && MarkerAt(i)) return i;
    }
    return std::min(std::string_view(in_, size_).find(kMarker, i), size_);
  }

  static constexpr std::size_t kNear = 16;

  const char* const in_;
  const std::size_t size_;
  char* const out_;
  std::size_t written_ = 0;
  // The next marker and the next "<", kept until reading has passed them,
  // so that neither search goes over the same bytes twice.
  static constexpr std::size_t kUnsearched = std::string_view::npos;
  std::size_t nextMarker_ = kUnsearched;
  std::size_t nextLessThan_ = kUnsearched;
  bool lessThanNear_ = false;  // the last "<" stood within kNear of where its search began
};

}  // namespace

std::string ExtractHoroscopeText(std::string pageBody) {
  std::size_t from = 0;
  std::size_t size = pageBody.size();
  if (const std::size_t marker = pageBody.find(kMarker); marker != std::string::npos) {
    from = marker;
    size = pageBody.size() - marker - 1;
  }
  // The text is never longer than the part of the page read to make it, so
  // it is written over the page itself: no second page-sized buffer.
  Extraction extraction(pageBody.data() + from, size, pageBody.data());
  if (!extraction.Run()) return {};
  pageBody.resize(extraction.Written());
  return pageBody;
}
