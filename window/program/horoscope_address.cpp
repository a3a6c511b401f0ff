/*
 * Hands callers the server address that the build settings define.
 */
#include "program/horoscope_address.h"

#include "build_settings.h"

const char* ProgramHoroscopeAddress() { return HoroscopeBaseAddress; }
