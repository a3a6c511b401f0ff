#pragma once
// ReplaceAll written the plain way, one position at a time, with no search
// function of the library: the yardstick that the tests and the fuzzer hold
// the program's ReplaceAll against. (The extraction itself is the program's
// few steps over ReplaceAll; a second copy of those steps here would check
// nothing but ReplaceAll again.)

#include <string>
#include <string_view>

namespace reference {

// Goes through the source one position at a time: where the pattern stands,
// the replacement is written and the search goes on after the pattern;
// elsewhere the character is copied.
std::string ReplaceAll(std::string_view source, std::string_view pattern,
                       std::string_view replacement);

}  // namespace reference
