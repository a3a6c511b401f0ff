// Placeholder until the HTTP client lands: every fetch fails.
#include "horoscope_fetch.h"

struct HoroscopeFetch::State {};
HoroscopeFetch::HoroscopeFetch(std::string) : state_(std::make_unique<State>()) {}
HoroscopeFetch::~HoroscopeFetch() = default;
std::string HoroscopeFetch::FetchHoroscopePage(const std::string&) { return {}; }
