#pragma once
// Cutting the horoscope's text out of a downloaded page, without parsing
// HTML: the text follows the marker "begin-->", loses its "<p>" tags and
// ends at the next tag.

#include <string>
#include <string_view>

// The source with every occurrence of pattern, searched left to right
// without overlap, replaced; replacements are never searched again.
std::string ReplaceAll(std::string_view source, std::string_view pattern,
                       std::string_view replacement);

// The page is taken by value: the text is cut out in its own bytes, so a
// caller that moves its page in pays for no copy.
std::string ExtractHoroscopeText(std::string pageBody);
