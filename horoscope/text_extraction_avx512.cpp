#include "text_extraction_avx512.h"

#ifdef ORVESSA_AVX512_EXTRACTION

#include <immintrin.h>

#include <bit>
#include <cstdint>

// Everything here that touches a wide register is compiled for AVX-512
// alone, function by function, and runs only once Available() has said yes:
// the rest of the program stays plain x86-64.
#define ORVESSA_AVX512 [[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi,popcnt")]]
// The loop's pieces, which must be inlined to keep their values in registers.
#define ORVESSA_AVX512_PIECE \
  [[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi,popcnt"), gnu::always_inline]] inline

namespace avx512_extraction {

namespace {

constexpr char kMarker[] = "begin-->";
constexpr std::size_t kMarkerSize = 8;
constexpr std::size_t kParagraphSize = 3;  // "<p>"

// A byte is compared by XOR with the character it should be: zero where it
// is. The XORs of a literal's characters, each at its own offset, are OR'ed
// together, three inputs at a time, and one test of the result for zero
// bytes finds where the whole literal stands. Compares into masks are what
// these processors do slowest; this takes one per literal.
ORVESSA_AVX512_PIECE __m512i Load(const char* p) { return _mm512_loadu_si512(p); }
ORVESSA_AVX512_PIECE __m512i Differs(__m512i v, char c) {
  return _mm512_xor_si512(v, _mm512_set1_epi8(c));
}
// acc | (v ^ c)
ORVESSA_AVX512_PIECE __m512i OrDiffers(__m512i acc, __m512i v, char c) {
  return _mm512_ternarylogic_epi64(acc, v, _mm512_set1_epi8(c), 0xF6);
}
ORVESSA_AVX512_PIECE std::uint64_t ZeroBytes(__m512i v) {
  return _cvtmask64_u64(_mm512_testn_epi8_mask(v, v));
}

// What the 64 bytes of a block hold, bit k standing for the byte at k.
struct Findings {
  std::uint64_t markers;     // a "begin-->" begins here
  std::uint64_t paragraphs;  // a "<p>" begins here
  std::uint64_t lessThans;   // every "<"
  std::uint64_t unclear;     // a "<" with a "b" one or two bytes after it
};

// What the block at p holds, next being the block after it; lessThans and
// markerFirsts are where the block's "<" and "b" stand. The bytes from 1 and 2 on, which the marker
// and "<p>" share, are shifted out of the two blocks in registers; the
// marker's further bytes are loaded where they stand, since shuffles are
// slower here than loads, even loads that straddle two cache lines.
ORVESSA_AVX512_PIECE Findings Find(const char* p, __m512i block, __m512i next,
                                   std::uint64_t lessThans, std::uint64_t markerFirsts) {
  const __m512i from16 = _mm512_alignr_epi32(next, block, 4);
  const __m512i from1 = _mm512_alignr_epi8(from16, block, 1);
  const __m512i from2 = _mm512_alignr_epi8(from16, block, 2);
  std::uint64_t markers = 0;
  if (markerFirsts != 0) {
    // Two halves of the marker, so that they are worked out side by side.
    __m512i front = OrDiffers(Differs(block, kMarker[0]), from1, kMarker[1]);
    front = OrDiffers(OrDiffers(front, from2, kMarker[2]), Load(p + 3), kMarker[3]);
    __m512i back = OrDiffers(Differs(Load(p + 4), kMarker[4]), Load(p + 5), kMarker[5]);
    back = OrDiffers(OrDiffers(back, Load(p + 6), kMarker[6]), Load(p + 7), kMarker[7]);
    markers = ZeroBytes(_mm512_or_si512(front, back));
  }
  const __m512i notParagraph =
      OrDiffers(OrDiffers(Differs(block, '<'), from1, 'p'), from2, '>');
  // A "<" with a "b" one or two bytes after it, from where the block's "b"
  // stand; the next block's first two bytes are looked at as bytes.
  const std::uint64_t nextBs = std::uint64_t{p[64] == 'b'} | std::uint64_t{p[65] == 'b'} << 1;
  const std::uint64_t bsAfter = markerFirsts >> 1 | nextBs << 63;
  const std::uint64_t bsAfterNext = markerFirsts >> 2 | nextBs << 62;
  return {markers, ZeroBytes(notParagraph), lessThans, lessThans & (bsAfter | bsAfterNext)};
}

// The bytes that removals beginning at `starts` cover, each `length` long,
// in this block and in the next. Removals never overlap one another, so
// multiplying the bits where they begin by a run of ones as long as the
// literal sets exactly the bytes they cover, without carries; the upper
// half of the product is what reaches into the next block.
struct Covered {
  std::uint64_t here;
  std::uint64_t next;
};
__extension__ typedef unsigned __int128 Product;  // one MUL gives both halves
inline Covered Cover(std::uint64_t starts, std::size_t length) {
  const Product product = static_cast<Product>(starts) * ((std::uint64_t{1} << length) - 1);
  return {static_cast<std::uint64_t>(product), static_cast<std::uint64_t>(product >> 64)};
}

}  // namespace

bool Available() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

ORVESSA_AVX512 Progress ExtractBlocks(const char* stretch, std::size_t size, std::size_t from,
                                      char* out, std::size_t written) {
  // Blocks follow one another 64 bytes apart, whatever they hold, so that
  // reading a block never waits for what the block before it held. A
  // removal that begins near the end of a block covers the first bytes of
  // the next: those are carried over as bits.
  std::size_t i = from;
  std::uint64_t covered = 0;  // bytes of this block that a removal from the block before covers
  // The first position of the block that no removal covers: the bytes a
  // removal carries over are always its first ones.
  const auto uncovered = [&] { return i + static_cast<std::size_t>(std::bit_width(covered)); };
  if (size - i < kBlockReach) return {i, written, Stop::kNearEnd};
  __m512i block = Load(stretch + i);
  while (true) {
    const __m512i next = Load(stretch + i + kBlockBytes);
    // Most blocks of a page are plain text: stored as they were read.
    const std::uint64_t lessThans = ZeroBytes(Differs(block, '<'));
    const std::uint64_t markerFirsts = ZeroBytes(Differs(block, kMarker[0]));
    if ((lessThans | markerFirsts | covered) == 0) {
      _mm512_storeu_si512(out + written, block);
      written += kBlockBytes;
    } else {
      const Findings found = Find(stretch + i, block, next, lessThans, markerFirsts);
      // A marker right after a "<" or a "<p" may close up a "<p>" once it
      // is removed; rare on real pages, such a block is left to the caller.
      if (found.unclear != 0) return {uncovered(), written, Stop::kUnclear};
      // The bytes that stay are those that no removal covers, up to the
      // first "<" that begins no "<p>".
      const std::uint64_t stops = found.lessThans & ~found.paragraphs;
      const Covered markers = Cover(found.markers, kMarkerSize);
      const Covered paragraphs = Cover(found.paragraphs, kParagraphSize);
      std::uint64_t kept = ~(covered | markers.here | paragraphs.here);
      if (stops != 0) kept &= _blsi_u64(stops) - 1;  // the bits below the first stop
      covered = markers.next | paragraphs.next;
      _mm512_storeu_si512(out + written, _mm512_maskz_compress_epi8(kept, block));
      written += static_cast<std::size_t>(__builtin_popcountll(kept));
      if (stops != 0) return {i + _tzcnt_u64(stops), written, Stop::kTextEnded};
    }
    i += kBlockBytes;
    if (size - i < kBlockReach) return {uncovered(), written, Stop::kNearEnd};
    block = next;
  }
}

}  // namespace avx512_extraction

#endif
