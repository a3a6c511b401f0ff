#pragma once
// The one request the program sends: a GET of a horoscope page with
// exactly the header lines the horoscope server expects from this program,
// in this order, and no others: the same bytes on the wire, whatever code
// sends them.

#include <string>
#include <string_view>

#include "base_address.h"

// cookieHeaderValue empty: no Cookie line.
std::string WriteHoroscopeRequest(std::string_view path, const ServerAddress& server,
                                  std::string_view cookieHeaderValue);
