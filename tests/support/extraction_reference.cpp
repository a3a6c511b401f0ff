#include "extraction_reference.h"

namespace reference {

std::string ReplaceAll(std::string_view source, std::string_view pattern,
                       std::string_view replacement) {
  if (pattern.empty() || source.empty()) return std::string(source);
  std::string result;
  std::size_t i = 0;
  while (i < source.size()) {
    if (source.substr(i, pattern.size()) == pattern) {
      result += replacement;
      i += pattern.size();
    } else {
      result += source[i];
      ++i;
    }
  }
  return result;
}

std::string ExtractHoroscopeText(std::string_view pageBody) {
  std::string_view kept = pageBody;
  const std::size_t marker = pageBody.find("begin-->");
  if (marker != std::string_view::npos) {
    kept = pageBody.substr(marker);
    kept.remove_suffix(1);  // the page's last character is never part of the text
  }
  const std::string withoutMarkers = ReplaceAll(kept, "begin-->", "");
  const std::string withoutParagraphs = ReplaceAll(withoutMarkers, "<p>", "");
  const std::size_t tag = withoutParagraphs.find('<');
  if (tag == std::string::npos) return "";
  return withoutParagraphs.substr(0, tag);
}

}  // namespace reference
