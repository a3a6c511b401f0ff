// The conversion between the program's Windows-1251 texts and the window's
// UTF-16.

#include <gtest/gtest.h>

#include "drawing/text_1251.h"

namespace {

// The narrow literals must be compiled as Windows-1251 bytes, or both comparisons fail.
TEST(Text1251, RussianTextGoesBothWays) {
  EXPECT_EQ(WideFrom1251("Привет, Ёж!"), L"Привет, Ёж!");
  EXPECT_EQ(Text1251From(L"Привет, Ёж!"), "Привет, Ёж!");
  EXPECT_EQ(WideFrom1251(""), L"");
  EXPECT_EQ(Text1251From(L""), "");
}

TEST(Text1251, EveryDefinedByteComesBackAsItWas) {
  for (int code = 1; code < 256; ++code) {
    if (code == 0x98) continue;  // the one code 1251 leaves undefined
    const std::string byte(1, static_cast<char>(code));
    const std::wstring wide = WideFrom1251(byte);
    ASSERT_EQ(wide.size(), 1u) << code;
    EXPECT_EQ(Text1251From(wide), byte) << code;
  }
}

// The round trip above would also pass with two letters swapped consistently both ways; the fixed
// pairs here rule that out, and the hex escapes do not depend on the compiler's character set.
TEST(Text1251, KnownLettersMapToTheirUnicodeCharacters) {
  EXPECT_EQ(WideFrom1251("\xC0\xFF\xA8\xB8\xB9\x88\x0D"), L"АяЁё№€\r");
}

TEST(Text1251, CharactersOutsideCodePage1251BecomeQuestionMarks) {
  EXPECT_EQ(Text1251From(L"a\u00E9b"), "a?b");
  EXPECT_EQ(Text1251From(L"\u4E2D\u6587"), "??");
  // A with a macron must not turn into a similar plain A.
  EXPECT_EQ(Text1251From(L"\u0100"), "?");
}

TEST(Text1251, CarriageReturnsAndZerosInsideATextSurvive) {
  // The length 5 keeps the text whole; without it the string would end at the zero, after 3
  // characters.
  const std::string text("a\rb\0c", 5);
  EXPECT_EQ(Text1251From(WideFrom1251(text)), text);
}

}  // namespace
