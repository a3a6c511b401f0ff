#include "text_extraction.h"

namespace {

constexpr std::string_view kMarker = "begin-->";
constexpr std::string_view kParagraph = "<p>";

}  // namespace

std::string ReplaceAll(std::string_view source, std::string_view pattern,
                       std::string_view replacement) {
  if (pattern.empty() || source.empty()) return std::string(source);
  std::string result;
  result.reserve(source.size());
  std::size_t from = 0;  // the search goes on right after the last occurrence
  for (std::size_t at = source.find(pattern); at != std::string_view::npos;
       at = source.find(pattern, from)) {
    result.append(source.substr(from, at - from)).append(replacement);
    from = at + pattern.size();
  }
  result.append(source.substr(from));
  return result;
}

std::string ExtractHoroscopeText(std::string_view pageBody) {
  // From the first marker on, less the page's last character; a page
  // without a marker is taken whole.
  std::string_view kept = pageBody;
  if (const std::size_t marker = pageBody.find(kMarker); marker != std::string_view::npos) {
    kept = pageBody.substr(marker, pageBody.size() - marker - 1);
  }
  std::string text = ReplaceAll(ReplaceAll(kept, kMarker, ""), kParagraph, "");
  // The text ends at the first tag left; with no tag after it, there is none.
  const std::size_t tag = text.find('<');
  if (tag == std::string::npos) return {};
  text.resize(tag);
  return text;
}
