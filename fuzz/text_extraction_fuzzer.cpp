// ReplaceAll and ExtractHoroscopeText on any bytes. ReplaceAll is held
// against its plain reference (tests/support/extraction_reference.h), which
// goes through the text one position at a time. The extraction is a few
// steps over ReplaceAll, so a second copy of those steps would only compare
// ReplaceAll again; it is held to what must be true of any text it gives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "extraction_reference.h"
#include "text_extraction.h"

namespace {

void Expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "text extraction: %s\n", what);
    std::abort();
  }
}

// Every byte of part stands in whole, in the same order.
bool IsMadeOf(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);

  // The text ends before a tag and is cut out of the page: nothing is added,
  // nothing moved, and a page without any "<" gives no text.
  const std::string text = ExtractHoroscopeText(whole);
  Expect(text.find('<') == std::string::npos, "a tag in the text");
  Expect(IsMadeOf(text, whole), "the text is not made of the page's bytes in order");
  if (whole.find('<') == std::string_view::npos) Expect(text.empty(), "a text without a tag after it");

  // The two removals the extraction makes.
  Expect(ReplaceAll(whole, "<p>", "") == reference::ReplaceAll(whole, "<p>", ""),
         "removing <p> differs");
  Expect(ReplaceAll(whole, "begin-->", "") == reference::ReplaceAll(whole, "begin-->", ""),
         "removing begin--> differs");

  // Any pattern and replacement, cut from the start of the input.
  FuzzedDataProvider provider(data, size);
  const std::string pattern = provider.ConsumeRandomLengthString(12);
  const std::string replacement = provider.ConsumeRandomLengthString(12);
  const std::string source = provider.ConsumeRemainingBytesAsString();
  Expect(ReplaceAll(source, pattern, replacement) ==
             reference::ReplaceAll(source, pattern, replacement),
         "ReplaceAll differs");
  return 0;
}
