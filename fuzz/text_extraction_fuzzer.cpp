// ReplaceAll and ExtractHoroscopeText on any bytes, each against a plain
// reference written straight from the rules the program follows:
//   ReplaceAll: left to right, no overlaps, replacements never searched again.
//   Extraction: keep from the first "begin-->" on without the body's last
//   character (or the whole body without a marker), remove every "begin-->",
//   then every "<p>", and cut before the first "<" (nothing when there is none).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "text_extraction.h"

namespace {

std::string ReferenceReplaceAll(std::string_view source, std::string_view pattern,
                                std::string_view replacement) {
  if (pattern.empty() || source.empty()) return std::string(source);
  std::string result;
  std::size_t from = 0;
  for (std::size_t at; (at = source.find(pattern, from)) != std::string_view::npos;
       from = at + pattern.size()) {
    result.append(source.substr(from, at - from));
    result.append(replacement);
  }
  result.append(source.substr(from));
  return result;
}

std::string ReferenceExtract(std::string_view body) {
  std::string_view kept = body;
  if (const std::size_t marker = body.find("begin-->"); marker != std::string_view::npos) {
    kept = body.substr(marker, body.size() - marker - 1);
  }
  const std::string text =
      ReferenceReplaceAll(ReferenceReplaceAll(kept, "begin-->", ""), "<p>", "");
  const std::size_t tag = text.find('<');
  return tag == std::string::npos ? std::string() : text.substr(0, tag);
}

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
  Expect(ExtractHoroscopeText(whole) == ReferenceExtract(whole), "extraction differs");
  Expect(ReplaceAll(whole, "<p>", "") == ReferenceReplaceAll(whole, "<p>", ""),
         "removing <p> differs");
  Expect(ReplaceAll(whole, "begin-->", "") == ReferenceReplaceAll(whole, "begin-->", ""),
         "removing begin--> differs");

  // Any pattern and replacement, cut from the start of the input.
  FuzzedDataProvider provider(data, size);
  const std::string pattern = provider.ConsumeRandomLengthString(12);
  const std::string replacement = provider.ConsumeRandomLengthString(12);
  const std::string source = provider.ConsumeRemainingBytesAsString();
  Expect(ReplaceAll(source, pattern, replacement) ==
             ReferenceReplaceAll(source, pattern, replacement),
         "ReplaceAll differs");
  return 0;
}
