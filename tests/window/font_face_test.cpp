// The faces the window's fonts take at each screen scale, as GDI makes them.
#include "drawing/font_face.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "drawing/gdi_object.h"

namespace {

struct MadeFont {
  std::wstring face;  // the face GDI gave
  bool trueType;
};

// The font a label of `heightAt96` pixels gets at `dpi`, selected into a
// screen-compatible device context.
MadeFont MakeFont(const wchar_t* layoutFace, int heightAt96, UINT dpi) {
  LOGFONTW wanted{};
  wanted.lfHeight = -MulDiv(heightAt96, dpi, 96);
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, FontFaceForDpi(layoutFace, dpi), LF_FACESIZE);
  GdiObject<HFONT> font(CreateFontIndirectW(&wanted));
  HDC dc = CreateCompatibleDC(nullptr);
  MadeFont made{};
  {
    SelectedObject selected(dc, font.Get());
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    made = {face, (metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0};
  }
  DeleteDC(dc);
  return made;
}

TEST(FontFace, MsSansSerifStaysTheBitmapFontAt96Dpi) {
  EXPECT_STREQ(FontFaceForDpi(L"MS Sans Serif", 96), L"MS Sans Serif");
  const MadeFont made = MakeFont(L"MS Sans Serif", 11, 96);
  EXPECT_EQ(made.face, L"MS Sans Serif");
  EXPECT_FALSE(made.trueType);
}

// At any other scale the link's font is a TrueType face the system has, so
// GDI draws it at the exact height instead of the nearest bitmap size.
TEST(FontFace, MsSansSerifTakesAnInstalledTrueTypeFaceAtOtherDpis) {
  for (UINT dpi : {120u, 132u, 144u, 168u, 192u}) {
    SCOPED_TRACE(testing::Message() << dpi << " dpi");
    const wchar_t* face = FontFaceForDpi(L"MS Sans Serif", dpi);
    ASSERT_NE(face, nullptr);
    EXPECT_STRNE(face, L"MS Sans Serif");
    const MadeFont made = MakeFont(L"MS Sans Serif", 11, dpi);
    EXPECT_EQ(made.face, face) << "the face is missing and GDI took another";
    EXPECT_TRUE(made.trueType);
  }
}

TEST(FontFace, OtherFacesStayAsTheLayoutNamesThem) {
  for (UINT dpi : {96u, 144u, 192u}) {
    EXPECT_STREQ(FontFaceForDpi(L"Tahoma", dpi), L"Tahoma");
    const MadeFont made = MakeFont(L"Tahoma", 12, dpi);
    EXPECT_EQ(made.face, L"Tahoma");
    EXPECT_TRUE(made.trueType);
  }
}

}  // namespace
