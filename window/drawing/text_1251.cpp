/*
 * Converts text between Windows-1251 and UTF-16 in two passes: the first call, given no buffer,
 * returns the length, and the second fills a string of exactly that size.
 */
#include "drawing/text_1251.h"

#include <windows.h>

#include <climits>

namespace {
constexpr UINT kCodePage1251 = 1251;

// The conversion calls take their length as an int, so anything past INT_MAX is cut off.
int ClampedLength(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }
}  // namespace

std::wstring WideFrom1251(std::string_view text) {
  // An empty text returns early because Windows treats a zero length as an error.
  if (text.empty()) return {};
  const int length = ClampedLength(text.size());
  const int wideLength = MultiByteToWideChar(kCodePage1251, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(kCodePage1251, 0, text.data(), length, wide.data(), wideLength);
  return wide;
}

std::string Text1251From(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = ClampedLength(text.size());
  // No best fit: a letter 1251 lacks shows up as "?" rather than as some
  // look-alike that the user did not type.
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  const int narrowLength =
      WideCharToMultiByte(kCodePage1251, flags, text.data(), length, nullptr, 0, "?", nullptr);
  std::string narrow(static_cast<size_t>(narrowLength), '\0');
  WideCharToMultiByte(kCodePage1251, flags, text.data(), length, narrow.data(), narrowLength, "?",
                      nullptr);
  return narrow;
}
