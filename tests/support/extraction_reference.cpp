/*
 * Builds the result in one pass without searching replaced text again: "aaa" with "aa" replaced by
 * "b" gives "ba".
 */
#include "extraction_reference.h"

namespace reference {

std::string ReplaceAll(std::string_view source, std::string_view pattern,
                       std::string_view replacement) {
  // An empty pattern would match without moving i, and the loop would never end.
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

}  // namespace reference
