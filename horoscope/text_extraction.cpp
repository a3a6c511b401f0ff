#include "text_extraction.h"

#include "text_extraction_avx2.h"
#include "text_extraction_avx512.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// ORVESSA_PLAIN_EXTRACTION leaves the vector code out, so that tests can
// hold the plain way against the same cases on any processor.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(ORVESSA_PLAIN_EXTRACTION)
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
// Pages run to megabytes, so the page is read once, and plain text is
// copied as it is read:
// - Without vectors, the next "<" and the next marker are found with the C
//   library's searches.
// - With SSE2 (every x86-64 processor), 64 bytes with neither "<" nor "b"
//   (where every marker begins) are copied at once, and a block crowded
//   with them has its removals found all at once as bit masks instead of
//   one after the other.
// - Where the processor has AVX2, text_extraction_avx2.cpp copies plain
//   text with wider vectors and takes crowded stretches, packing the bytes
//   that stay without a branch per removal.
// - Where it has AVX-512 with VBMI2, text_extraction_avx512.cpp reads every
//   block whole, crowded or not, and compresses the bytes that stay in one
//   instruction.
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
#ifdef ORVESSA_SSE2
    std::size_t oneByOneUntil = 0;  // places before it are taken one by one
#endif
    while (!ended_) {
#ifdef ORVESSA_AVX512_EXTRACTION
      // Where the processor can, blocks are read whole, crowded or not.
      if (Widest() && i >= oneByOneUntil && size_ - i >= avx512_extraction::kBlockReach) {
        const avx512_extraction::Progress progress =
            avx512_extraction::ExtractBlocks(in_, size_, i, out_, written_);
        i = progress.read;
        written_ = progress.written;
        if (progress.stop == avx512_extraction::Stop::kTextEnded) break;
        if (progress.stop == avx512_extraction::Stop::kUnclear) oneByOneUntil = i + kBlock;
      }
#endif
      const std::size_t place = CopyToNextPlace(i);
      if (place == size_) return false;
#ifdef ORVESSA_SSE2
      // Crowding shows first in a short run before the place.
      if (!Widest() && place - i < 16 && place >= oneByOneUntil &&
          size_ - place >= kBlock + kLookAhead && Crowded(in_ + place)) {
        const Stretch crowded = Wide() ? WideStretch(place) : CrowdedStretch(place);
        i = crowded.next;
        if (crowded.unclear) oneByOneUntil = i + kBlock;
        continue;
      }
#endif
      if (MarkerAt(place)) {
        i = place + kMarker.size();
      } else if (in_[place] != '<') {
        Emit(in_ + place, 1);  // a "b" that begins no marker
        i = place + 1;
      } else if (const std::size_t end = ParagraphEnd(place); end != 0) {
        i = end;
      } else {
        ended_ = true;
      }
    }
    return true;
  }

 private:
  // Whether the processor has AVX2, and AVX-512 with VBMI2, each asked once.
  static bool Wide() {
#ifdef ORVESSA_AVX2_EXTRACTION
    static const bool available = avx2_extraction::Available();
    return available;
#else
    return false;
#endif
  }
  static bool Widest() {
#ifdef ORVESSA_AVX512_EXTRACTION
    static const bool available = avx512_extraction::Available();
    return available;
#else
    return false;
#endif
  }

  // Puts the next bytes of the text after those already written. Before the
  // first removal the text stands where it is read and nothing moves.
  void Emit(const char* from, std::size_t length) {
    char* const to = out_ + written_;
    if (to != from) std::memmove(to, from, length);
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

#ifdef ORVESSA_SSE2
  static constexpr std::size_t kBlock = 64;
  // A crowded block reads up to 16 bytes past its end: compares at offsets
  // up to 7 and copies of 16 bytes starting inside the block.
  static constexpr std::size_t kLookAhead = 16;

  static __m128i Load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void Store(char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static __m128i Equal(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
  static __m128i TagOrMarkerStart(__m128i v) { return _mm_or_si128(Equal(v, '<'), Equal(v, 'b')); }
  static std::uint64_t Bits(__m128i v, int k) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(v))} << (16 * k);
  }
  static std::uint64_t Word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }

  // Bit k set where p[k] is a "<" or a "b", for k from 0 to 63.
  static std::uint64_t TagOrMarkerStarts(const char* p) {
    std::uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) bits |= Bits(TagOrMarkerStart(Load(p + 16 * k)), k);
    return bits;
  }
#endif

  // Writes the text from i up to the next place where something may be
  // removed or end, and returns that place, or the end of the stretch: a "<"
  // or a marker, or with vectors also a "b" that begins none.
  std::size_t CopyToNextPlace(std::size_t i) {
#ifdef ORVESSA_SSE2
    while (size_ - i >= kBlock) {
      const Copied copied = CopyPlainBlocks(i);
      i = copied.read;
      written_ = copied.written;
      if (size_ - i < kBlock) break;
      if (in_[i] == '<' || MarkerAt(i)) return i;
      Emit(in_ + i, 1);  // a "b" that begins no marker
      ++i;
    }
#endif
    // The C library's searches: for the last bytes, or without vectors.
    if (nextMarker_ == kUnsearched || nextMarker_ < i) nextMarker_ = FindMarker(i);
    if (nextLessThan_ == kUnsearched || nextLessThan_ < i) nextLessThan_ = FindLessThan(i);
    const std::size_t place = std::min(nextMarker_, nextLessThan_);
    Emit(in_ + i, place - i);
    return place;
  }

#ifdef ORVESSA_SSE2
  struct Copied {
    std::size_t read;     // the first "<" or "b", or fewer than 64 bytes before the end
    std::size_t written;  // the text written by then
  };

  // The blocks of 64 bytes from i on, up to the first "<" or "b", written to
  // the text as they were read: most of a page is plain text, which is so
  // read once and copied as it is read. The stores stay behind the reading.
  Copied CopyPlainBlocks(std::size_t i) {
#ifdef ORVESSA_AVX2_EXTRACTION
    if (Wide()) {
      const avx2_extraction::Copied copied =
          avx2_extraction::CopyText(in_, size_, i, out_, written_);
      return {copied.read, copied.written};
    }
#endif
    // In locals: the stores could otherwise be taken to change the members,
    // which would then be read again for every block.
    const char* const in = in_;
    char* const out = out_;
    std::size_t written = written_;
    for (; size_ - i >= kBlock; i += kBlock, written += kBlock) {
      const char* const p = in + i;
      const __m128i v0 = Load(p), v1 = Load(p + 16), v2 = Load(p + 32), v3 = Load(p + 48);
      const __m128i any = _mm_or_si128(_mm_or_si128(TagOrMarkerStart(v0), TagOrMarkerStart(v1)),
                                       _mm_or_si128(TagOrMarkerStart(v2), TagOrMarkerStart(v3)));
      // With a block's length between the text and the reading, the whole
      // block can be stored even when only its first bytes are text.
      const bool roomBehind = i - written >= kBlock;
      const bool plain = _mm_movemask_epi8(any) == 0;
      if (roomBehind || plain) {
        char* const to = out + written;
        Store(to, v0);
        Store(to + 16, v1);
        Store(to + 32, v2);
        Store(to + 48, v3);
      }
      if (!plain) {
        const auto run = static_cast<std::size_t>(std::countr_zero(TagOrMarkerStarts(p)));
        if (!roomBehind) std::memmove(out + written, p, run);
        return {i + run, written + run};
      }
    }
    return {i, written};
  }
#endif

  // The next "<" and the next marker from i on, or the end of the stretch.
  // The C library's memchr reads with the widest vectors the processor has,
  // which it picks when the program starts; code built for any x86-64 can
  // count only on SSE2.
  std::size_t FindLessThan(std::size_t i) const {
    const void* found = std::memchr(in_ + i, '<', size_ - i);
    return found == nullptr ? size_ : static_cast<std::size_t>(static_cast<const char*>(found) - in_);
  }
  std::size_t FindMarker(std::size_t i) const {
    return std::min(std::string_view(in_, size_).find(kMarker, i), size_);
  }

#ifdef ORVESSA_SSE2
  // Whether the 64 bytes at p hold more "<" and "b" than are worth taking
  // one by one.
  static bool Crowded(const char* p) {
    std::uint64_t beyondFew = TagOrMarkerStarts(p);
    for (int k = 0; k < 6; ++k) beyondFew &= beyondFew - 1;
    return beyondFew != 0;
  }

  // What the 64 bytes of a block hold, bit k standing for the byte at k.
  struct Findings {
    std::uint64_t paragraphs = 0;    // a "<p>" begins here
    std::uint64_t stops = 0;         // a "<" that begins no "<p>"
    std::uint64_t maybeMarkers = 0;  // a "b", then a "-" and a ">" as in a marker
    bool unclear = false;            // a "b" one or two bytes after a "<"
  };

  static Findings Find(const char* block) {
    Findings found;
    __m128i unclear = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
      const char* const p = block + 16 * k;
      const __m128i v = Load(p);
      const __m128i next = Load(p + 1);
      const __m128i afterNext = Load(p + 2);
      const __m128i lessThan = Equal(v, '<');
      const __m128i paragraph =
          _mm_and_si128(lessThan, _mm_and_si128(Equal(next, 'p'), Equal(afterNext, '>')));
      found.paragraphs |= Bits(paragraph, k);
      found.stops |= Bits(_mm_andnot_si128(paragraph, lessThan), k);
      found.maybeMarkers |= Bits(
          _mm_and_si128(_mm_and_si128(Equal(v, 'b'), Equal(Load(p + 5), '-')), Equal(Load(p + 7), '>')),
          k);
      unclear = _mm_or_si128(
          unclear, _mm_and_si128(lessThan, _mm_or_si128(Equal(next, 'b'), Equal(afterNext, 'b'))));
    }
    found.unclear = _mm_movemask_epi8(unclear) != 0;
    return found;
  }

  // Of the places in maybe, those where a whole marker stands.
  static std::uint64_t Markers(const char* block, std::uint64_t maybe) {
    std::uint64_t markers = 0;
    for (; maybe != 0; maybe &= maybe - 1) {
      const int at = std::countr_zero(maybe);
      markers |= std::uint64_t{Word(block + at) == Word(kMarker.data())} << at;
    }
    return markers;
  }

  // Each set bit of starts widened to the `length` bits from it upwards.
  static std::uint64_t Widen(std::uint64_t starts, std::size_t length) {
    std::uint64_t covered = starts;
    for (std::size_t k = 1; k < length; ++k) covered |= starts << k;
    return covered;
  }

  // std::popcount, written out: without the POPCNT instruction, which
  // x86-64 does not promise, compilers make it a library call.
  static int CountBits(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555;
    x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((x * 0x0101010101010101) >> 56);
  }

  // Copies the bytes of the block whose bits are set in kept to out, in
  // order, and returns their number. Few bytes go one by one; more go as
  // runs, each in 16-byte pieces of which the last may write up to 15 bytes
  // more.
  static std::size_t CopyKept(char* out, const char* block, std::uint64_t kept) {
    std::size_t written = 0;
    if (CountBits(kept) <= 16) {
      for (; kept != 0; kept &= kept - 1) out[written++] = block[std::countr_zero(kept)];
      return written;
    }
    std::uint64_t runStarts = kept & ~(kept << 1);
    std::uint64_t runEnds = kept & ~(kept >> 1);
    for (; runStarts != 0; runStarts &= runStarts - 1, runEnds &= runEnds - 1) {
      const auto first = static_cast<std::size_t>(std::countr_zero(runStarts));
      const auto length = static_cast<std::size_t>(std::countr_zero(runEnds)) + 1 - first;
      Store(out + written, Load(block + first));
      for (std::size_t k = 16; k < length; k += 16) {
        Store(out + written + k, Load(block + first + k));
      }
      written += length;
    }
    return written;
  }

  struct Stretch {
    std::size_t next;  // where reading goes on
    bool unclear;      // the block from next on has to be taken place by place
  };

  // Crowded blocks one after the other, until one is crowded no more. Their
  // runs are short, so they are gathered in a buffer with whole vectors and
  // put in the text a few kilobytes at a time.
  Stretch CrowdedStretch(std::size_t i) {
    char buffer[4096];
    std::size_t used = 0;
    Block block;
    do {
      if (sizeof buffer - used < kBlock + 16) {
        Emit(buffer, used);
        used = 0;
      }
      block = CrowdedBlock(i, buffer + used);
      used += block.written;
      i = block.next;
    } while (block.crowded && !ended_ && size_ - i >= kBlock + kLookAhead);
    Emit(buffer, used);
    return {i, block.unclear};
  }

  // The same through the wide loop of text_extraction_avx2.cpp, where the
  // processor has AVX2.
  Stretch WideStretch(std::size_t i) {
#ifdef ORVESSA_AVX2_EXTRACTION
    char buffer[4096];
    while (true) {
      const avx2_extraction::Progress progress =
          avx2_extraction::ExtractBlocks(in_, size_, i, buffer, sizeof buffer);
      Emit(buffer, progress.written);
      i = progress.read;
      switch (progress.stop) {
        case avx2_extraction::Stop::kOutputFull:
          continue;
        case avx2_extraction::Stop::kTextEnded:
          ended_ = true;
          return {i, false};
        case avx2_extraction::Stop::kUnclear:
          return {i, true};
        case avx2_extraction::Stop::kNearEnd:
        case avx2_extraction::Stop::kSparse:
          return {i, false};
      }
    }
#else
    return CrowdedStretch(i);
#endif
  }

  struct Block {
    std::size_t next = 0;     // where the next block begins
    std::size_t written = 0;  // bytes of text
    bool crowded = false;     // many removals: the next block is likely crowded too
    bool unclear = false;     // a marker may close up a "<p>": nothing done
  };

  // The 64 bytes from i, with every removal found at once and the runs
  // between them copied to out, which has room for 64 bytes and 16 more.
  Block CrowdedBlock(std::size_t i, char* out) {
    const char* const block = in_ + i;
    const Findings found = Find(block);
    // A marker right after a "<" or a "<p" may close up a "<p>" once it is
    // removed: such a block, rare on real pages, is taken place by place.
    if (found.unclear) return {.next = i, .unclear = true};

    // Removals never overlap one another, so the bytes that stay are those
    // that none covers, up to the "<" that ends the text.
    const std::uint64_t markers = Markers(block, found.maybeMarkers);
    const std::uint64_t removed =
        Widen(markers, kMarker.size()) | Widen(found.paragraphs, kParagraph.size());
    const std::size_t end =
        found.stops != 0 ? static_cast<std::size_t>(std::countr_zero(found.stops)) : kBlock;
    const std::uint64_t kept =
        ~removed & (end == kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << end) - 1);

    Block result;
    result.written = CopyKept(out, block, kept);
    if (found.stops != 0) {
      ended_ = true;
      result.next = i + end;
      return result;
    }
    std::uint64_t beyondFew = markers | found.paragraphs;
    for (int k = 0; k < 4; ++k) beyondFew &= beyondFew - 1;
    result.crowded = beyondFew != 0;
    // A removal that begins near the end may reach into the next block.
    result.next = i + std::max({kBlock, std::bit_width(markers) + kMarker.size() - 1,
                                std::bit_width(found.paragraphs) + kParagraph.size() - 1});
    return result;
  }
#endif

  const char* const in_;
  const std::size_t size_;
  char* const out_;
  std::size_t written_ = 0;
  // The next marker and the next "<" found by the C library's searches,
  // kept until reading has passed them, so that neither search goes over
  // the same bytes twice.
  static constexpr std::size_t kUnsearched = std::string_view::npos;
  std::size_t nextMarker_ = kUnsearched;
  std::size_t nextLessThan_ = kUnsearched;
  bool ended_ = false;  // a "<" that stays has been reached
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
