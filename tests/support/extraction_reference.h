#pragma once
// ReplaceAll and ExtractHoroscopeText written the plain way, one removal
// after the other over whole texts, with nothing fused and nothing skipped:
// the yardstick that the tests and the fuzzer hold the fast versions against.

#include <string>
#include <string_view>

namespace reference {

// Goes through the source one position at a time: where the pattern stands,
// the replacement is written and the search goes on after the pattern;
// elsewhere the character is copied.
std::string ReplaceAll(std::string_view source, std::string_view pattern,
                       std::string_view replacement);

// Keeps the page from its first "begin-->" on, less the page's last character
// (the whole page when it has no marker), removes every "begin-->" from that,
// then every "<p>" from the result, and gives what stands before the first
// "<" left, or nothing when none is left.
std::string ExtractHoroscopeText(std::string_view pageBody);

}  // namespace reference
