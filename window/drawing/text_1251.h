#pragma once
// The program keeps its texts in Windows-1251; the window speaks UTF-16 to
// Windows. These two turn one into the other at the window's edge, so the
// program shows and takes the same text whatever the system's ANSI code page.

#include <string>
#include <string_view>

std::wstring WideFrom1251(std::string_view text);

// A character that code page 1251 has no letter for becomes "?".
std::string Text1251From(std::wstring_view text);
