#include "drawing/font_face.h"

#include "drawing/gdi_object.h"

namespace {

constexpr wchar_t kBitmapSansSerif[] = L"MS Sans Serif";
constexpr wchar_t kTrueTypeSansSerif[] = L"Microsoft Sans Serif";
constexpr wchar_t kFallbackSansSerif[] = L"Tahoma";

int CALLBACK NoteTrueType(const LOGFONTW*, const TEXTMETRICW*, DWORD fontType, LPARAM found) {
  if (fontType & TRUETYPE_FONTTYPE) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;  // one is enough
  }
  return 1;
}

// Whether the system has a TrueType font of the face. Asked once: the
// answer holds for the program's run.
bool HasTrueTypeFace(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  const ScreenDc screen;
  EnumFontFamiliesExW(screen.Get(), &wanted, NoteTrueType, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

}  // namespace

const wchar_t* FontFaceForDpi(const wchar_t* layoutFace, UINT dpi) {
  if (dpi == 96 || !layoutFace || lstrcmpiW(layoutFace, kBitmapSansSerif) != 0) return layoutFace;
  static const bool hasTrueTypeSansSerif = HasTrueTypeFace(kTrueTypeSansSerif);
  return hasTrueTypeSansSerif ? kTrueTypeSansSerif : kFallbackSansSerif;
}
