#include "text_extraction_avx2.h"

#ifdef ORVESSA_AVX2_EXTRACTION

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

// Everything here that touches a wide register is compiled for AVX2 alone,
// function by function, and runs only once Available() has said yes: the
// rest of the program stays plain x86-64. BMI1 and POPCNT come with every
// AVX2 processor and are asked for all the same.
#define ORVESSA_AVX2 [[gnu::target("avx2,bmi,popcnt")]]
// The loop's pieces, which must be inlined to keep their values in registers.
#define ORVESSA_AVX2_PIECE [[gnu::target("avx2,bmi,popcnt"), gnu::always_inline]] inline

namespace avx2_extraction {

namespace {

constexpr char kMarker[] = "begin-->";
constexpr std::size_t kMarkerSize = 8;
constexpr std::size_t kParagraphSize = 3;  // "<p>"
// A block with fewer removals than this ends a crowded stretch.
constexpr int kFewRemovals = 4;

// For each 8-bit mask, the shuffle that moves the bytes whose bits are set
// to the front, in order.
constexpr std::array<std::array<std::uint8_t, 8>, 256> MakePackShuffles() {
  std::array<std::array<std::uint8_t, 8>, 256> shuffles{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned to = 0;
    for (unsigned from = 0; from < 8; ++from) {
      if (mask & (1u << from)) shuffles[mask][to++] = static_cast<std::uint8_t>(from);
    }
    for (; to < 8; ++to) shuffles[mask][to] = 0x80;  // zero: never read as text
  }
  return shuffles;
}
alignas(64) constexpr auto kPackShuffles = MakePackShuffles();

ORVESSA_AVX2_PIECE __m256i Load(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ORVESSA_AVX2_PIECE __m256i Equal(__m256i v, char c) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)); }
ORVESSA_AVX2_PIECE std::uint64_t Bits(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// What the 64 bytes of a block hold, bit k standing for the byte at k.
struct Findings {
  std::uint64_t markers = 0;     // a "begin-->" begins here
  std::uint64_t paragraphs = 0;  // a "<p>" begins here
  std::uint64_t lessThans = 0;   // every "<"
  std::uint64_t unclear = 0;     // a "<" with a "b" one or two bytes after it
};

struct Half {
  __m256i markers, paragraphs, lessThans, unclear;
};

ORVESSA_AVX2_PIECE Half FindInHalf(const char* p) {
  const __m256i here = Load(p);
  const __m256i next = Load(p + 1);
  const __m256i afterNext = Load(p + 2);
  __m256i markers = _mm256_and_si256(
      Equal(here, kMarker[0]), _mm256_and_si256(Equal(next, kMarker[1]), Equal(afterNext, kMarker[2])));
#pragma GCC unroll 8
  for (std::size_t k = 3; k < kMarkerSize; ++k) {
    markers = _mm256_and_si256(markers, Equal(Load(p + k), kMarker[k]));
  }
  const __m256i lessThans = Equal(here, '<');
  const __m256i paragraphs =
      _mm256_and_si256(lessThans, _mm256_and_si256(Equal(next, 'p'), Equal(afterNext, '>')));
  const __m256i unclear =
      _mm256_and_si256(lessThans, _mm256_or_si256(Equal(next, 'b'), Equal(afterNext, 'b')));
  return {markers, paragraphs, lessThans, unclear};
}

ORVESSA_AVX2_PIECE Findings Find(const char* block) {
  const Half low = FindInHalf(block);
  const Half high = FindInHalf(block + 32);
  return {Bits(low.markers, high.markers), Bits(low.paragraphs, high.paragraphs),
          Bits(low.lessThans, high.lessThans), Bits(low.unclear, high.unclear)};
}

// Each set bit widened to the `length` bits from it upwards, length 3 or 8.
std::uint64_t WidenByThree(std::uint64_t starts) { return starts | starts << 1 | starts << 2; }
std::uint64_t WidenByEight(std::uint64_t starts) {
  std::uint64_t covered = starts | starts << 1;
  covered |= covered << 2;
  return covered | covered << 4;
}

// The bits of the next block covered by markers and "<p>" that begin near
// the end of this one: a marker at 57 + j covers the next block's bytes 0
// to j, a "<p>" at 62 + j its bytes 0 to j.
std::uint64_t CarriedOver(std::uint64_t markers, std::uint64_t paragraphs) {
  std::uint64_t covered = markers >> (kBlockBytes - kMarkerSize + 1) |
                          paragraphs >> (kBlockBytes - kParagraphSize + 1);
  covered |= covered >> 1;
  covered |= covered >> 2;
  return covered | covered >> 4;
}

// The bytes of the block whose bits are set in kept, packed to out in
// order, sixteen at a time; returns their number. Writes up to 8 bytes more.
ORVESSA_AVX2_PIECE std::size_t Pack(char* out, const char* block, std::uint64_t kept) {
  const auto shuffleFor = [](unsigned mask) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackShuffles[mask].data()));
  };
  std::size_t written = 0;
#pragma GCC unroll 4
  for (std::size_t group = 0; group < 4; ++group) {
    const unsigned low = static_cast<std::uint8_t>(kept >> (16 * group));
    const unsigned high = static_cast<std::uint8_t>(kept >> (16 * group + 8));
    // The high eight bytes' shuffle picks from the vector's upper half.
    const __m128i shuffle = _mm_unpacklo_epi64(
        shuffleFor(low), _mm_add_epi8(shuffleFor(high), _mm_set1_epi8(8)));
    const __m128i packed = _mm_shuffle_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * group)), shuffle);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written), packed);
    written += static_cast<std::size_t>(__builtin_popcount(low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written), _mm_unpackhi_epi64(packed, packed));
    written += static_cast<std::size_t>(__builtin_popcount(high));
  }
  return written;
}

}  // namespace

bool Available() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

ORVESSA_AVX2 Copied CopyText(const char* stretch, std::size_t size, std::size_t from, char* out,
                              std::size_t written) {
  std::size_t i = from;
  while (size - i >= kBlockBytes) {
    const char* const block = stretch + i;
    const __m256i low = Load(block);
    const __m256i high = Load(block + 32);
    const __m256i lowStarts = _mm256_or_si256(Equal(low, '<'), Equal(low, 'b'));
    const __m256i highStarts = _mm256_or_si256(Equal(high, '<'), Equal(high, 'b'));
    const __m256i starts = _mm256_or_si256(lowStarts, highStarts);
    const bool roomBehind = i - written >= kBlockBytes;
    const bool plain = _mm256_testz_si256(starts, starts) != 0;
    // With a block's length between the text and the reading, the whole
    // block can be stored even when only its first bytes are text.
    if (roomBehind || plain) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written), low);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written + 32), high);
    }
    if (!plain) {
      const std::size_t run = _tzcnt_u64(Bits(lowStarts, highStarts));
      if (!roomBehind) __builtin_memmove(out + written, block, run);
      return {i + run, written + run};
    }
    i += kBlockBytes;
    written += kBlockBytes;
  }
  return {i, written};
}

ORVESSA_AVX2 Progress ExtractBlocks(const char* stretch, std::size_t size, std::size_t from,
                                    char* out, std::size_t outSize) {
  // Blocks follow one another 64 bytes apart, whatever they hold, so that
  // reading a block never waits for what the block before it held. A
  // removal that begins near the end of a block covers the first bytes of
  // the next: those are carried over as bits.
  std::size_t i = from;
  std::size_t written = 0;
  std::uint64_t covered = 0;  // bytes of this block that a removal from the block before covers
  // The first position of the block that no removal covers: the bytes a
  // removal carries over are always its first ones.
  const auto uncovered = [&] { return i + static_cast<std::size_t>(std::bit_width(covered)); };
  while (true) {
    if (size - i < kBlockReach) return {uncovered(), written, Stop::kNearEnd};
    if (outSize - written < kBlockBytes + kOutputSlack) {
      return {uncovered(), written, Stop::kOutputFull};
    }
    const char* const block = stretch + i;
    std::uint64_t kept = ~covered;
    const Findings found = Find(block);
    // A marker right after a "<" or a "<p" may close up a "<p>" once it is
    // removed; rare on real pages, such a block is left to the caller.
    if (found.unclear != 0) return {uncovered(), written, Stop::kUnclear};
    // Removals never overlap one another, so the bytes that stay are those
    // that none covers, up to the first "<" that begins no "<p>".
    const std::uint64_t stops = found.lessThans & ~found.paragraphs;
    kept &= ~(WidenByEight(found.markers) | WidenByThree(found.paragraphs));
    if (stops != 0) kept &= _blsi_u64(stops) - 1;  // the bits below the first stop
    covered = CarriedOver(found.markers, found.paragraphs);
    written += Pack(out + written, block, kept);
    if (stops != 0) return {i + _tzcnt_u64(stops), written, Stop::kTextEnded};
    i += kBlockBytes;
    if (__builtin_popcountll(found.markers | found.paragraphs) < kFewRemovals) {
      return {uncovered(), written, Stop::kSparse};
    }
  }
}

}  // namespace avx2_extraction

#endif
