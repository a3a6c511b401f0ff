#pragma once
// The extraction's main loop on processors that can compress bytes under a
// mask (AVX-512 with VBMI2): 64 bytes at a time, every removal in them found
// at once as bit masks and the bytes that stay compressed together in one
// instruction, whether the block is plain text or crowded with removals.
// Chosen at run time, so that orvessa.exe still runs on any x86-64
// processor; without it the ways of text_extraction.cpp and
// text_extraction_avx2.cpp read the page.

#include <cstddef>

// Built only by GCC and Clang for x86-64, which can compile one function for
// a wider instruction set than the rest of the program.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) &&                  \
    !defined(ORVESSA_PLAIN_EXTRACTION) && !defined(ORVESSA_NO_AVX2_EXTRACTION) && \
    !defined(ORVESSA_NO_AVX512_EXTRACTION)
#define ORVESSA_AVX512_EXTRACTION 1

namespace avx512_extraction {

// Whether the processor and the system (which must save the wide registers)
// can run the loop.
bool Available();

// Why ExtractBlocks stopped.
enum class Stop {
  kNearEnd,    // fewer bytes are left than a block reads; the rest is read another way
  kUnclear,    // the block at `read` holds a "<" that a marker may join into a "<p>"
  kTextEnded,  // a "<" that stays stands at `read`: the text ends there
};

struct Progress {
  std::size_t read;     // where reading goes on; no removal covers it
  std::size_t written;  // bytes of text in out by then
  Stop stop;
};

inline constexpr std::size_t kBlockBytes = 64;
// A block is read with the block after it, which holds the bytes its
// markers and "<p>" may reach into.
inline constexpr std::size_t kBlockReach = 2 * kBlockBytes;

// Reads stretch[from, size) block by block, from a position no removal
// covers, and writes the text (markers and "<p>" removed) to out from
// `written` on, until one of the stops. out may be where the stretch itself
// stands, as long as out + written is not ahead of stretch + from: every
// store stays inside what has been read. Each block is stored whole, so out
// must have room for 64 bytes past the text. A block where removing a marker
// could bring a "<p>" together is left to the caller.
Progress ExtractBlocks(const char* stretch, std::size_t size, std::size_t from, char* out,
                       std::size_t written);

}  // namespace avx512_extraction

#endif
