// ReplaceAll and ExtractHoroscopeText on any bytes, each against its plain
// reference (tests/support/extraction_reference.h), which removes one literal
// after the other over whole texts.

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);

  // The page as a whole, and the two removals the extraction makes.
  Expect(ExtractHoroscopeText(std::string(whole)) == reference::ExtractHoroscopeText(whole),
         "extraction differs");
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
