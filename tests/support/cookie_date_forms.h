#pragma once
// A second written in the three forms that servers use for a cookie's
// Expires date, for the tests and the fuzzer that read them back.

#include <chrono>
#include <string>

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::string FormatRfc1123Date(std::chrono::sys_seconds when);
// "Sunday, 06-Nov-94 08:49:37 GMT": the year's last two digits only.
std::string FormatRfc850Date(std::chrono::sys_seconds when);
// "Sun Nov  6 08:49:37 1994": the day padded with a blank.
std::string FormatAsctimeDate(std::chrono::sys_seconds when);
