#pragma once
// Scaling of a 24-bit picture by area averaging.
//
// Windows' imaging component scales well (its Fant mode averages areas the
// same way), but Wine's scaler knows nearest neighbour only: a picture shrunk
// there by a few per cent loses every n-th row and column and its edges turn
// ragged. The few lines below give the same smooth result on both.

#include <cstddef>
#include <cstdint>

// A 24-bit picture in memory: `stride` bytes per row, the top row first,
// three bytes per pixel (any channel order: each channel is scaled alone).
struct PixelRows {
  std::uint8_t* bytes;
  int width;
  int height;
  std::size_t stride;
};

// Fills `target` with `source` scaled to the target's size: every target
// pixel is the mean of the source area under it, each source pixel weighted
// by how much of it that area covers. Both sizes must be at least 1 x 1.
void ScaleByAreaAveraging(const PixelRows& source, const PixelRows& target);
