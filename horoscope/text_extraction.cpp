#include "text_extraction.h"

#include <bit>
#include <cstdint>
#include <cstring>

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

// Eight bytes from p, in memory order: byte j of the text is byte j of the
// value on a little-endian machine, as on every Windows target.
std::uint64_t Load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

static_assert(std::endian::native == std::endian::little,
              "the word scan counts bytes from the low end");

// The marker as Load8 reads it.
constexpr std::uint64_t kMarkerWord = [] {
  std::uint64_t word = 0;
  for (std::size_t j = 0; j < kMarker.size(); ++j) {
    word |= std::uint64_t{static_cast<unsigned char>(kMarker[j])} << (8 * j);
  }
  return word;
}();

bool MarkerAt(const char* in, std::size_t size, std::size_t i) {
  return size - i >= kMarker.size() && Load8(in + i) == kMarkerWord;
}

// Copies from in + i to out the bytes before the first "<" or "b" (the only
// characters at which a tag or a marker can begin), or up to size; gives the
// index where it stopped and moves out along. Whole blocks are stored, so
// out must not be ahead of in + i in its own buffer of size bytes.
std::size_t CopyPlainBytes(const char* in, std::size_t size, std::size_t i, char*& out) {
#ifdef ORVESSA_SSE2
  const __m128i lt16 = _mm_set1_epi8('<');
  const __m128i b16 = _mm_set1_epi8('b');
  while (size - i >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    const auto starts = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, lt16), _mm_cmpeq_epi8(block, b16))));
    if (starts != 0) {
      const auto plain = static_cast<std::size_t>(std::countr_zero(starts));
      out += plain;
      return i + plain;
    }
    out += 16;
    i += 16;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  while (size - i >= 8) {
    const std::uint64_t word = Load8(in + i);
    std::memcpy(out, &word, sizeof word);
    // Bit 7 of every byte that is "<" or "b"; the lowest such bit is exact.
    const std::uint64_t lt = word ^ (kOnes * '<');
    const std::uint64_t b = word ^ (kOnes * 'b');
    const std::uint64_t starts = (((lt - kOnes) & ~lt) | ((b - kOnes) & ~b)) & kHighs;
    if (starts != 0) {
      const auto plain = static_cast<std::size_t>(std::countr_zero(starts) / 8);
      out += plain;
      return i + plain;
    }
    out += 8;
    i += 8;
  }
  for (; i < size && in[i] != '<' && in[i] != 'b'; ++i) *out++ = in[i];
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
// R1 and R2 are never built: K is read once, in blocks where no "<" or "b"
// stands, and the text is written straight into the result.
std::string ExtractHoroscopeText(std::string_view pageBody) {
  std::string_view k = pageBody;
  if (const std::size_t c = pageBody.find(kMarker); c != std::string_view::npos) {
    // c counts from 0, so the marker's 1-based position is c + 1 and the
    // L - (c + 1) characters kept leave out the body's last one.
    k = pageBody.substr(c, pageBody.size() - c - 1);
  }
  const char* const in = k.data();
  const std::size_t size = k.size();

  // The first index from i on that no marker covers. Markers never overlap
  // and i is never inside one, so they can only follow one another from i.
  auto skipMarkers = [&](std::size_t i) {
    while (MarkerAt(in, size, i)) i += kMarker.size();
    return i;
  };

  std::string text(size, '\0');  // the text is never longer than K
  char* const outBegin = text.data();
  char* out = outBegin;  // never ahead of the input: out - outBegin <= i
  std::size_t i = 0;
  while ((i = CopyPlainBytes(in, size, i, out)) < size) {
    if (in[i] == 'b') {
      if (MarkerAt(in, size, i)) {
        i += kMarker.size();  // a marker: removed
      } else {
        *out++ = in[i++];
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
    text.resize(static_cast<std::size_t>(out - outBegin));  // the "<" that ends the text
    return text;
  }
  return {};  // R2 holds no "<": the text is empty
}
