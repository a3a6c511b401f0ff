// Linked into the test copy of orvessa.exe (orvessa_at_address.exe) in
// place of horoscope_address.cpp: the horoscope server is the first
// argument of the command line, "http://127.0.0.1:PORT", so that a test
// points the real program at a server of its own. Without one no fetch can
// succeed. The shipped program has no such argument: its address is the
// build's.

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "program/horoscope_address.h"

namespace {

std::string FirstArgument() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return {};
  std::string address;
  // An address is ASCII; anything else makes it unusable, as intended.
  if (count > 1) {
    for (const wchar_t* c = arguments[1]; *c; ++c) address += *c < 0x80 ? static_cast<char>(*c) : '?';
  }
  LocalFree(arguments);
  return address;
}

}  // namespace

const char* ProgramHoroscopeAddress() {
  static const std::string address = FirstArgument();
  return address.c_str();
}
