#include "drawing/dpi_picture.h"

#include "drawing/area_scaling.h"
#include "drawing/com_apartment.h"
#include "drawing/dib_section.h"

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

using Microsoft::WRL::ComPtr;

namespace {

// The scales window/art/draw_art.py draws: 100, 125, 150, 175 and 200 %.
constexpr std::array<UINT, 5> kDrawnDpis{96, 120, 144, 168, 192};

// No picture of the window comes near this on any side; a resource or a
// dpi asking for more is refused rather than given gigabytes.
constexpr int kLargestSide = 0x4000;

// A 24-bit top-down DIB section and where its rows lie.
struct Dib {
  GdiObject<HBITMAP> bitmap;
  BYTE* bits = nullptr;
  UINT stride = 0;
  int width = 0;
  int height = 0;
};

UINT RowBytes(int width) { return (static_cast<UINT>(width) * 3 + 3) & ~3u; }

Dib MakeDib(int width, int height) {
  DibSection section = MakeDibSection(width, height, 24);
  if (!section.bitmap) return {};
  return Dib{std::move(section.bitmap), static_cast<BYTE*>(section.bits), RowBytes(width), width, height};
}

// The bytes of a resource as the exe holds them, empty when it is missing.
struct ResourceBytes {
  const BYTE* data = nullptr;
  DWORD size = 0;
};

ResourceBytes FindResourceBytes(HINSTANCE instance, const wchar_t* name, const wchar_t* type) {
  HRSRC found = FindResourceW(instance, name, type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(instance, found);
  if (!loaded) return {};
  return {static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(instance, found)};
}

// The 96-dpi bitmap resource, copied row for row into a top-down DIB
// section. Only what the pictures are (24 bits, uncompressed) is taken; a
// header that promises more pixels than the resource holds is refused.
Dib BitmapResourceAsDib(HINSTANCE instance, const wchar_t* name) {
  const ResourceBytes resource = FindResourceBytes(instance, name, RT_BITMAP);
  BITMAPINFOHEADER header;
  if (!resource.data || resource.size < sizeof header) return {};
  std::memcpy(&header, resource.data, sizeof header);
  if (header.biSize < sizeof header || header.biPlanes != 1 || header.biBitCount != 24 ||
      header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biWidth > kLargestSide || std::abs(header.biHeight) > kLargestSide || header.biClrUsed > 256)
    return {};
  const int width = header.biWidth;
  const int height = std::abs(header.biHeight);
  const bool bottomUp = header.biHeight > 0;
  const UINT stride = RowBytes(width);
  const size_t offset = header.biSize + header.biClrUsed * sizeof(RGBQUAD);
  if (resource.size < offset + static_cast<size_t>(stride) * height) return {};

  Dib dib = MakeDib(width, height);
  if (!dib.bitmap) return {};
  const BYTE* pixels = resource.data + offset;
  for (int y = 0; y < height; ++y) {
    const int sourceRow = bottomUp ? height - 1 - y : y;
    std::memcpy(dib.bits + static_cast<size_t>(y) * dib.stride,
                pixels + static_cast<size_t>(sourceRow) * stride, stride);
  }
  return dib;
}

// COM for the length of one call. A thread that already has COM, in either
// apartment, keeps it as it is.
class ComForThisCall {
 public:
  ComForThisCall() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComForThisCall() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComForThisCall(const ComForThisCall&) = delete;
  ComForThisCall& operator=(const ComForThisCall&) = delete;
  bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// The PNG resource decoded by the imaging component into a DIB section,
// with the factory of the thread's apartment where it has one, else with
// COM and a factory for this call alone.
Dib PngResourceAsDib(HINSTANCE instance, const std::wstring& name) {
  const ResourceBytes png = FindResourceBytes(instance, name.c_str(), RT_RCDATA);
  if (!png.data) return {};
  std::optional<ComForThisCall> com;
  ComPtr<IWICImagingFactory> factory = ComApartment::ImagingFactoryOfThisThread();
  if (!factory) {
    com.emplace();
    if (!com->Usable() || FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr,
                                                  CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
      return {};
  }
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> bgr;  // 24-bit BGR: the byte order of a 24-bit DIB
  UINT width = 0, height = 0;
  // The stream only reads the bytes; it wants them as a non-const pointer.
  if (FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(png.data), png.size)) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&bgr)) ||
      FAILED(bgr->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone,
                             nullptr, 0.0, WICBitmapPaletteTypeCustom)) ||
      FAILED(bgr->GetSize(&width, &height)) || width == 0 || height == 0 || width > kLargestSide ||
      height > kLargestSide)
    return {};
  Dib dib = MakeDib(static_cast<int>(width), static_cast<int>(height));
  if (!dib.bitmap || FAILED(bgr->CopyPixels(nullptr, dib.stride, dib.stride * height, dib.bits)))
    return {};
  return dib;
}

// The picture as it was drawn for `drawnDpi`, at the size it was drawn.
Dib DrawnPicture(HINSTANCE instance, const wchar_t* baseName, UINT drawnDpi) {
  if (drawnDpi == 96) return BitmapResourceAsDib(instance, baseName);
  // BACKGROUND_150 and so on: the scale in per cent.
  return PngResourceAsDib(instance,
                          std::wstring(baseName) + L"_" + std::to_wstring(drawnDpi * 100 / 96));
}

}  // namespace

UINT NearestDrawnDpi(UINT dpi) {
  UINT nearest = kDrawnDpis.front();
  for (UINT drawn : kDrawnDpis) {
    const UINT distance = drawn > dpi ? drawn - dpi : dpi - drawn;
    const UINT best = nearest > dpi ? nearest - dpi : dpi - nearest;
    if (distance <= best) nearest = drawn;  // the list rises, so a tie takes the larger
  }
  return nearest;
}

GdiObject<HBITMAP> LoadPictureForDpi(HINSTANCE instance, const wchar_t* baseName, int width96,
                                     int height96, UINT dpi) {
  if (!baseName || width96 <= 0 || height96 <= 0 || dpi == 0) return {};
  const int width = MulDiv(width96, static_cast<int>(dpi), 96);
  const int height = MulDiv(height96, static_cast<int>(dpi), 96);
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return {};
  Dib drawn = DrawnPicture(instance, baseName, NearestDrawnDpi(dpi));
  if (!drawn.bitmap) return {};
  if (drawn.width == width && drawn.height == height) return std::move(drawn.bitmap);
  Dib scaled = MakeDib(width, height);
  if (!scaled.bitmap) return {};
  ScaleByAreaAveraging({drawn.bits, drawn.width, drawn.height, drawn.stride},
                       {scaled.bits, scaled.width, scaled.height, scaled.stride});
  return std::move(scaled.bitmap);
}
