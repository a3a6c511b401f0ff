#pragma once
// The horoscope server that the program's forecasts fetch from. orvessa.exe
// links horoscope_address.cpp, the build's fixed address; the tests' copies
// of the program link a definition of their own, so that a test points the
// real program at a server that the test owns.

const char* ProgramHoroscopeAddress();
