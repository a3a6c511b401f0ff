// Area averaging of 24-bit pictures, on rows of a few pixels.
#include "drawing/area_scaling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A picture of grey pixels (all three channels alike) in rows padded to
// four bytes, as in a DIB.
struct Grey {
  int width, height;
  std::vector<std::uint8_t> bytes;
  // Values run row by row from the top, w * h of them; an empty list gives a black picture, which
  // serves as the target to scale into.
  Grey(int w, int h, std::vector<int> values) : width(w), height(h) {
    bytes.assign(Stride() * h, 0xEE);  // the padding is never read nor written
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) bytes[y * Stride() + x * 3 + c] = values.empty() ? 0 : values[y * w + x];
  }
  // Rounds the row's bytes up to a multiple of four: a width of 3 takes 9 bytes and gets 12, a
  // width of 4 fills its 12 exactly.
  std::size_t Stride() const { return (width * 3 + 3) / 4 * 4; }
  // The result points into bytes, so this picture must outlive it.
  PixelRows Rows() { return {bytes.data(), width, height, Stride()}; }
  // Reads the first channel only; the channels are told apart in the second test.
  std::vector<int> Values() const {
    std::vector<int> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.push_back(bytes[y * Stride() + x * 3]);
    return out;
  }
};

struct ScalingCase {
  const char* what;
  int fromWidth, fromHeight;
  std::vector<int> from;
  int toWidth, toHeight;
  std::vector<int> expected;
};

TEST(AreaScaling, EachPixelIsTheMeanOfTheAreaUnderIt) {
  // Halves round up: 0 and 255 average 127.5, expected as 128. In three to two, the second target
  // pixel covers half of the middle 0 and the whole 255, so 255 / 1.5 = 170.
  const ScalingCase cases[] = {
      {"same size", 3, 1, {10, 20, 30}, 3, 1, {10, 20, 30}},
      {"halved", 4, 1, {0, 255, 100, 200}, 2, 1, {128, 150}},
      {"three to two: one and a half pixels each", 3, 1, {0, 0, 255}, 2, 1, {0, 170}},
      {"down the columns too", 1, 3, {0, 0, 255}, 1, 2, {0, 170}},
      {"both ways", 2, 2, {0, 100, 200, 40}, 1, 1, {85}},
      {"doubled", 2, 1, {30, 90}, 4, 1, {30, 30, 90, 90}},
      {"two to three: the middle pixel straddles", 2, 1, {0, 240}, 3, 1, {0, 120, 240}},
  };
  for (const ScalingCase& c : cases) {
    SCOPED_TRACE(c.what);
    Grey from(c.fromWidth, c.fromHeight, c.from);
    Grey to(c.toWidth, c.toHeight, {});
    ScaleByAreaAveraging(from.Rows(), to.Rows());
    EXPECT_EQ(to.Values(), c.expected);
  }
}

TEST(AreaScaling, ScalesEachChannelAloneAndLeavesThePaddingAlone) {
  std::vector<std::uint8_t> from = {255, 0, 10, 0, 255, 30, 0xAA, 0xAA};  // two pixels, padded
  std::vector<std::uint8_t> to = {1, 1, 1, 0xBB};
  // The strides are 8 and 4 bytes, padding included. By channel: 255 and 0 give 128, 0 and 255
  // give 128, 10 and 30 give 20.
  ScaleByAreaAveraging({from.data(), 2, 1, 8}, {to.data(), 1, 1, 4});
  EXPECT_EQ(to, (std::vector<std::uint8_t>{128, 128, 20, 0xBB}));
}

}  // namespace
