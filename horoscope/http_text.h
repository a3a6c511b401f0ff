#pragma once
// Small text helpers that HTTP header and cookie handling share: ASCII-only
// case folding and trimming, so no locale can change what a header means.

#include <string>
#include <string_view>

inline bool IsHttpBlank(char c) { return c == ' ' || c == '\t'; }

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLowerCopy(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Spaces and tabs removed from both ends.
inline std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsHttpBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsHttpBlank(text.back())) text.remove_suffix(1);
  return text;
}

// True when the comma-separated list (as in Connection or Transfer-Encoding)
// holds the token, compared without regard to case.
inline bool ListHasToken(std::string_view list, std::string_view token) {
  while (true) {
    std::size_t comma = list.find(',');
    if (EqualsIgnoringCase(TrimBlanks(list.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}
