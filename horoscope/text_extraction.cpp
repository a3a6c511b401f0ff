#include "text_extraction.h"

#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVESSA_SSE2 1
#endif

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

namespace {

constexpr std::string_view kMarker = "begin-->";

// Index of the first "<" or "b" from i on, or size: the only characters at
// which a tag or a marker can begin. Pages may run to megabytes of text in
// which neither stands for long stretches, so where SSE2 is there (every
// x86-64 processor) sixteen bytes are looked at together.
std::size_t FindTagOrMarkerStart(const char* in, std::size_t size, std::size_t i) {
#ifdef ORVESSA_SSE2
  const __m128i lessThan = _mm_set1_epi8('<');
  const __m128i letterB = _mm_set1_epi8('b');
  for (; size - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, lessThan), _mm_cmpeq_epi8(block, letterB))));
    if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found));
  }
#endif
  while (i < size && in[i] != '<' && in[i] != 'b') ++i;
  return i;
}

}  // namespace

// The extraction is defined in steps over whole texts; here they are done
// in one forward pass:
//   K  = the body from the first marker on, less its last character (or the
//        whole body when there is no marker);
//   R1 = ReplaceAll(K, "begin-->", "");  R2 = ReplaceAll(R1, "<p>", "");
//   the text is R2 up to its first "<", or empty when R2 holds none.
// Neither literal can overlap itself, so ReplaceAll removes every place where
// it stands. R1 is therefore K less every marker found in K, and a "<" of R1
// survives into R2 exactly when the next two characters of R1 are not "p>".
// The text is R1 up to its first surviving "<", less the "<p>" before it.
// R1 and R2 are never built: K is read once and the text is appended to the
// result run by run.
std::string ExtractHoroscopeText(std::string_view pageBody) {
  std::string_view k = pageBody;
  if (const std::size_t c = pageBody.find(kMarker); c != std::string_view::npos) {
    // c counts from 0, so the marker's 1-based position is c + 1 and the
    // L - (c + 1) characters kept leave out the body's last one.
    k = pageBody.substr(c, pageBody.size() - c - 1);
  }
  const char* const in = k.data();
  const std::size_t size = k.size();

  auto markerAt = [&](std::size_t i) { return k.substr(i, kMarker.size()) == kMarker; };
  // The first index from i on that no marker covers. Markers never overlap
  // and i is never inside one, so they can only follow one another from i.
  auto skipMarkers = [&](std::size_t i) {
    while (i < size && markerAt(i)) i += kMarker.size();
    return i;
  };

  std::string text;
  text.reserve(size);  // never longer than K; untouched capacity costs no pages
  std::size_t i = 0;
  for (;;) {
    const std::size_t special = FindTagOrMarkerStart(in, size, i);
    text.append(in + i, special - i);
    if (special == size) return {};  // R2 holds no "<": the text is empty
    i = special;
    if (in[i] == 'b') {
      if (markerAt(i)) {
        i += kMarker.size();  // a marker: removed
      } else {
        text += in[i++];
      }
      continue;
    }
    // A "<": the two characters of R1 after it, markers between them left out.
    const std::size_t p = skipMarkers(i + 1);
    if (p < size && in[p] == 'p') {
      const std::size_t gt = skipMarkers(p + 1);
      if (gt < size && in[gt] == '>') {
        i = gt + 1;  // a "<p>" of R1: removed
        continue;
      }
    }
    return text;  // the "<" that ends the text
  }
}
