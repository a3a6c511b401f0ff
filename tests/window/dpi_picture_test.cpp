// The window's pictures at every screen scale, loaded from this test
// program's own resources (the same resource script as orvessa.exe's).
#include "drawing/dpi_picture.h"
#include "drawing/dib_section.h"

#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};

// A bitmap's pixels read back through GDI, top row first.
class Pixels {
 public:
  explicit Pixels(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    width_ = info.bmWidth;
    height_ = info.bmHeight;
    BITMAPINFO request = TopDownDibInfo(width_, height_, 32);
    bgrx_.resize(static_cast<size_t>(width_) * height_ * 4);
    HDC screen = GetDC(nullptr);
    lines_ = GetDIBits(screen, bitmap, 0, height_, bgrx_.data(), &request, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Read() const { return lines_ == height_ && height_ > 0; }
  Rgb At(int x, int y) const {
    const unsigned char* p = &bgrx_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[2], p[1], p[0]};
  }
  bool operator==(const Pixels& other) const {
    return width_ == other.width_ && height_ == other.height_ && bgrx_ == other.bgrx_;
  }

 private:
  int width_ = 0, height_ = 0, lines_ = 0;
  std::vector<unsigned char> bgrx_;
};

struct Picture {
  const wchar_t* name;
  int width96, height96;
};

constexpr Picture kPictures[] = {
    {L"BACKGROUND", 590, 603}, {L"LOGO", 81, 70}, {L"BUTTONFACE", 36, 36}};

HINSTANCE Self() { return GetModuleHandleW(nullptr); }

GdiObject<HBITMAP> LoadBitmapResource(const wchar_t* name) {
  return GdiObject<HBITMAP>(static_cast<HBITMAP>(
      LoadImageW(Self(), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

bool IsWhite(Rgb c) { return c.r >= 235 && c.g >= 235 && c.b >= 235; }
bool IsRoseBrown(Rgb c) {
  return c.r >= 110 && c.r <= 210 && c.r >= c.g + 50 && c.r >= c.b + 40 && c.g <= 130;
}
bool IsDarkRose(Rgb c) { return c.r <= 130 && c.r > c.g && c.g <= 60 && c.b <= 80; }
bool IsRed(Rgb c) { return c.r >= 150 && c.g <= 90 && c.b <= 100; }
bool IsGreen(Rgb c) { return c.g >= c.r + 50 && c.g >= c.b + 50; }

struct Spot {
  const wchar_t* picture;
  const char* what;
  int x96, y96;  // in the 96-dpi picture
  bool (*looks)(Rgb);
};

// Where the pictures' light and dark areas lie, for the texts drawn on them.
// The background's picture row y is client row y - 20.
constexpr Spot kSpots[] = {
    {L"BACKGROUND", "white band behind the title", 300, 40, IsWhite},
    {L"BACKGROUND", "white band at the top right", 560, 90, IsWhite},
    {L"BACKGROUND", "rose-brown panel under the captions", 100, 138, IsRoseBrown},
    {L"BACKGROUND", "rose-brown panel under the horoscope", 420, 350, IsRoseBrown},
    {L"BACKGROUND", "rose-brown panel at the right edge", 585, 500, IsRoseBrown},
    {L"BACKGROUND", "the couple at the panel's lower left", 60, 540, IsDarkRose},
    {L"BACKGROUND", "white under the panel, behind the link", 530, 590, IsWhite},
    {L"LOGO", "red heart", 40, 40, IsRed},
    {L"LOGO", "white corner", 2, 2, IsWhite},
    {L"LOGO", "white below the heart's point", 10, 66, IsWhite},
    {L"BUTTONFACE", "green left of the arrow", 5, 18, IsGreen},
    {L"BUTTONFACE", "green under the arrow", 18, 31, IsGreen},
    {L"BUTTONFACE", "white arrow shaft", 13, 18, IsWhite},
    {L"BUTTONFACE", "white arrow head", 22, 18, IsWhite},
};

TEST(DpiPicture, At96DpiIsTheBitmapResourcePixelForPixel) {
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(testing::Message() << "picture " << p.width96 << "x" << p.height96);
    GdiObject<HBITMAP> loaded = LoadPictureForDpi(Self(), p.name, p.width96, p.height96, 96);
    GdiObject<HBITMAP> resource = LoadBitmapResource(p.name);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(resource);
    const Pixels got(loaded.Get());
    ASSERT_TRUE(got.Read());
    EXPECT_TRUE(got == Pixels(resource.Get()));
  }
}

// Every picture comes as a 24-bit DIB section whose memory holds the top row
// first, at every dpi.
TEST(DpiPicture, IsA24BitTopDownDibSection) {
  for (UINT dpi : {96u, 144u, 132u}) {
    SCOPED_TRACE(testing::Message() << dpi << " dpi");
    GdiObject<HBITMAP> loaded = LoadPictureForDpi(Self(), L"BACKGROUND", 590, 603, dpi);
    ASSERT_TRUE(loaded);
    DIBSECTION section{};
    ASSERT_EQ(GetObjectW(loaded.Get(), sizeof section, &section), static_cast<int>(sizeof section));
    ASSERT_NE(section.dsBm.bmBits, nullptr);
    EXPECT_EQ(section.dsBmih.biBitCount, 24);
    EXPECT_EQ(section.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
    const size_t stride = (static_cast<size_t>(section.dsBmih.biWidth) * 3 + 3) / 4 * 4;
    // Read straight from the section's memory: row 40 of the background is
    // in its white band, row 540 on the couple; stored bottom-up, each would
    // find the other.
    const auto* memory = static_cast<const unsigned char*>(section.dsBm.bmBits);
    auto stored = [&](int x96, int y96) {
      const unsigned char* p = memory + stride * MulDiv(y96, dpi, 96) + MulDiv(x96, dpi, 96) * 3;
      return Rgb{p[2], p[1], p[0]};
    };
    EXPECT_TRUE(IsWhite(stored(60, 40)));
    EXPECT_TRUE(IsDarkRose(stored(60, 540)));
  }
}

// 100 to 200 %, one scale in between and one beyond the largest drawn.
constexpr UINT kScaledDpis[] = {120, 132, 144, 168, 192, 240};

TEST(DpiPicture, HasTheExactSizeOfTheLayoutAtEveryDpi) {
  for (UINT dpi : kScaledDpis)
    for (const Picture& p : kPictures) {
      SCOPED_TRACE(testing::Message() << dpi << " dpi, picture " << p.width96 << "x" << p.height96);
      GdiObject<HBITMAP> loaded = LoadPictureForDpi(Self(), p.name, p.width96, p.height96, dpi);
      ASSERT_TRUE(loaded);
      BITMAP info{};
      ASSERT_TRUE(GetObjectW(loaded.Get(), sizeof info, &info));
      EXPECT_EQ(info.bmWidth, MulDiv(p.width96, dpi, 96));
      EXPECT_EQ(info.bmHeight, MulDiv(p.height96, dpi, 96));
      EXPECT_EQ(info.bmBitsPixel, 24);
    }
}

TEST(DpiPicture, KeepsItsLightAndDarkAreasAtEveryDpi) {
  for (UINT dpi : kScaledDpis)
    for (const Picture& p : kPictures) {
      GdiObject<HBITMAP> loaded = LoadPictureForDpi(Self(), p.name, p.width96, p.height96, dpi);
      ASSERT_TRUE(loaded);
      const Pixels pixels(loaded.Get());
      ASSERT_TRUE(pixels.Read());
      for (const Spot& spot : kSpots) {
        if (std::wcscmp(spot.picture, p.name) != 0) continue;
        SCOPED_TRACE(testing::Message() << dpi << " dpi, " << spot.what);
        const Rgb c = pixels.At(MulDiv(spot.x96, dpi, 96), MulDiv(spot.y96, dpi, 96));
        EXPECT_TRUE(spot.looks(c)) << "RGB " << c.r << ", " << c.g << ", " << c.b;
      }
    }
}

// The larger pictures are the same drawing as the 96-dpi one: over a grid
// of points, each is close to the 96-dpi picture's colour at the same place.
// The drawings agree within 7 levels on average (the small button face's
// edges weigh most); the background or the logo upside down, mirrored or
// with red and blue swapped is 11 to 58 levels off.
TEST(DpiPicture, IsTheSameDrawingAsAt96Dpi) {
  for (UINT dpi : kScaledDpis)
    for (const Picture& p : kPictures) {
      SCOPED_TRACE(testing::Message() << dpi << " dpi, picture " << p.width96 << "x" << p.height96);
      GdiObject<HBITMAP> small = LoadBitmapResource(p.name);
      GdiObject<HBITMAP> large = LoadPictureForDpi(Self(), p.name, p.width96, p.height96, dpi);
      ASSERT_TRUE(small);
      ASSERT_TRUE(large);
      const Pixels at96(small.Get()), scaled(large.Get());
      ASSERT_TRUE(at96.Read());
      ASSERT_TRUE(scaled.Read());
      long difference = 0, samples = 0;
      const int step = p.width96 > 100 ? 7 : 3;
      for (int y = 1; y < p.height96 - 1; y += step)
        for (int x = 1; x < p.width96 - 1; x += step) {
          const Rgb a = at96.At(x, y);
          // The centre of 96-dpi pixel x lies at (x + 0.5) * dpi / 96.
          const Rgb b = scaled.At((2 * x + 1) * static_cast<int>(dpi) / 192,
                                  (2 * y + 1) * static_cast<int>(dpi) / 192);
          difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
          ++samples;
        }
      EXPECT_LT(difference / (3.0 * samples), 10.0);
    }
}

TEST(DpiPicture, MissingPictureIsNull) {
  for (UINT dpi : {96u, 120u, 132u, 192u}) {
    SCOPED_TRACE(testing::Message() << dpi << " dpi");
    EXPECT_FALSE(LoadPictureForDpi(Self(), L"NOSUCHPICTURE", 36, 36, dpi));
  }
}

struct NearestCase {
  UINT dpi, drawn;
};

TEST(DpiPicture, StartsFromTheNearestDrawnScaleAndTheLargerOnATie) {
  for (NearestCase c : {NearestCase{72, 96}, {96, 96}, {107, 96}, {108, 120}, {120, 120},
                        {131, 120}, {132, 144}, {144, 144}, {156, 168}, {168, 168},
                        {180, 192}, {192, 192}, {288, 192}}) {
    EXPECT_EQ(NearestDrawnDpi(c.dpi), c.drawn) << c.dpi << " dpi";
  }
}

// A picture loads on a thread that has no COM, and the thread is left
// without it; a thread with COM of the other apartment keeps it.
TEST(DpiPicture, LoadsOnAnyThreadAndLeavesItsComAsItWas) {
  bool loaded = false;
  HRESULT afterwards = E_FAIL;
  std::thread([&] {
    loaded = static_cast<bool>(LoadPictureForDpi(Self(), L"LOGO", 81, 70, 144));
    afterwards = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(afterwards)) CoUninitialize();
  }).join();
  EXPECT_TRUE(loaded);
  EXPECT_EQ(afterwards, S_OK) << "COM was left initialised";

  std::thread([&] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    loaded = static_cast<bool>(LoadPictureForDpi(Self(), L"LOGO", 81, 70, 144));
    afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(afterwards)) CoUninitialize();
    CoUninitialize();
  }).join();
  EXPECT_TRUE(loaded);
  EXPECT_EQ(afterwards, S_FALSE) << "the thread's own COM was released";
}

}  // namespace
