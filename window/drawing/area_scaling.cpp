#include "drawing/area_scaling.h"

#include <algorithm>
#include <vector>

namespace {

// How one target pixel along an axis is made of source pixels.
struct Share {
  int first;                   // the first source pixel it covers
  std::vector<float> weights;  // for source pixels first, first + 1, ...; they sum to 1
};

// Target pixel i covers source positions [i * ratio, (i + 1) * ratio).
std::vector<Share> SharesAlong(int sourceLength, int targetLength) {
  const double ratio = static_cast<double>(sourceLength) / targetLength;
  std::vector<Share> shares(targetLength);
  for (int i = 0; i < targetLength; ++i) {
    const double begin = i * ratio;
    const double end = std::min<double>((i + 1) * ratio, sourceLength);
    Share& share = shares[i];
    share.first = std::min(static_cast<int>(begin), sourceLength - 1);
    for (int s = share.first; s < end && s < sourceLength; ++s) {
      const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
      share.weights.push_back(static_cast<float>(covered / (end - begin)));
    }
  }
  return shares;
}

// A mean of bytes lies within 0 to 255 but for float rounding; adding a half
// and cutting off rounds it (std::lround costs a library call per value).
std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

}  // namespace

void ScaleByAreaAveraging(const PixelRows& source, const PixelRows& target) {
  const std::vector<Share> across = SharesAlong(source.width, target.width);
  const std::vector<Share> down = SharesAlong(source.height, target.height);

  // First along the rows: every source row at the target's width.
  const std::size_t rowValues = static_cast<std::size_t>(target.width) * 3;
  std::vector<float> narrowed(rowValues * source.height);
  for (int y = 0; y < source.height; ++y) {
    const std::uint8_t* row = source.bytes + y * source.stride;
    float* out = &narrowed[y * rowValues];
    for (int x = 0; x < target.width; ++x) {
      const Share& share = across[x];
      for (int c = 0; c < 3; ++c) {
        float sum = 0;
        for (std::size_t k = 0; k < share.weights.size(); ++k)
          sum += share.weights[k] * row[(share.first + k) * 3 + c];
        out[x * 3 + c] = sum;
      }
    }
  }
  // Then down the columns.
  for (int y = 0; y < target.height; ++y) {
    const Share& share = down[y];
    std::uint8_t* out = target.bytes + y * target.stride;
    for (std::size_t i = 0; i < rowValues; ++i) {
      float sum = 0;
      for (std::size_t k = 0; k < share.weights.size(); ++k)
        sum += share.weights[k] * narrowed[(share.first + k) * rowValues + i];
      out[i] = ToByte(sum);
    }
  }
}
