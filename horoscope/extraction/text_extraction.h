#pragma once
// Cutting the horoscope's text out of a downloaded page, without parsing
// HTML: the text follows the marker "begin-->", loses its "<p>" tags and
// ends at the next tag. Plain text operations only, so the forecast engine
// takes this without the HTTP client beside it.

#include <string>
#include <string_view>

// The source with every occurrence of pattern, searched left to right
// without overlap, replaced; replacements are never searched again.
std::string ReplaceAll(std::string_view source, std::string_view pattern,
                       std::string_view replacement);

// The horoscope's text in the page, possibly empty.
std::string ExtractHoroscopeText(std::string_view pageBody);
