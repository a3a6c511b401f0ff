#pragma once
// The extraction's loops on processors with AVX2: one copies plain text 64
// bytes at a time up to the next "<" or "b"; the other takes stretches of a
// page crowded with removals, 64 bytes at a time, every removal in them
// found at once as bit masks and the bytes that stay packed together with
// byte shuffles, without a branch per removal. Chosen at run time, so that
// orvessa.exe still runs on any x86-64 processor; without AVX2 the SSE2 way
// of text_extraction.cpp does both.

#include <cstddef>

// Built only by GCC and Clang for x86-64, which can compile one function for
// a wider instruction set than the rest of the program.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(ORVESSA_PLAIN_EXTRACTION) && !defined(ORVESSA_NO_AVX2_EXTRACTION)
#define ORVESSA_AVX2_EXTRACTION 1

namespace avx2_extraction {

// Whether the processor and the system (which must save the wide registers)
// can run the loop.
bool Available();

// Why ExtractBlocks stopped.
enum class Stop {
  kOutputFull,  // out has no room for another block: flush it and go on
  kNearEnd,     // fewer bytes are left than a block reads; the rest is read another way
  kUnclear,     // the block at `read` holds a "<" that a marker may join into a "<p>"
  kTextEnded,   // a "<" that stays stands at `read`: the text ends there
  kSparse,      // the last block held few removals: the next are better found one by one
};

struct Progress {
  std::size_t read;     // where reading goes on; no removal covers it
  std::size_t written;  // bytes of text put in out
  Stop stop;
};

inline constexpr std::size_t kBlockBytes = 64;
// A block is read only with this much of the stretch left: its own 64 bytes,
// the 7 after them that a marker beginning at its end reaches, and room to
// spare up to a whole vector.
inline constexpr std::size_t kBlockReach = kBlockBytes + 16;
// ExtractBlocks writes up to this many bytes past the text it reports.
inline constexpr std::size_t kOutputSlack = 8;

// Where CopyText stopped: the next place where something may be removed or
// end, or fewer bytes left than a block, and the text written by then.
struct Copied {
  std::size_t read;
  std::size_t written;
};

// Copies the text of stretch from `from` on to out from `written` on, 64
// bytes at a time, as long as they hold neither "<" nor "b" (where every
// marker begins); out may be where the stretch stands, as long as the text
// stays behind what has been read. Stops at the first "<" or "b" or with
// fewer than 64 bytes left.
Copied CopyText(const char* stretch, std::size_t size, std::size_t from, char* out,
                std::size_t written);

// Reads stretch[from, size) block by block, from a position no removal
// covers, writing the text (markers and "<p>" removed) to out, which holds
// outSize bytes, until a block holds few removals or one of the other stops.
// "begin-->" and "<p>" are removed where they stand: a block where removing
// a marker could bring a "<p>" together is left to the caller.
Progress ExtractBlocks(const char* stretch, std::size_t size, std::size_t from, char* out,
                       std::size_t outSize);

}  // namespace avx2_extraction

#endif
