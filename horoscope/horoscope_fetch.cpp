#include "horoscope_fetch.h"

#include <optional>

#include "base_address.h"
#include "http_client.h"

struct HoroscopeFetch::State {
  std::optional<HttpClient> client;  // none when the base address is unusable
};

HoroscopeFetch::HoroscopeFetch(std::string baseAddress)
    : HoroscopeFetch(std::move(baseAddress), kDefaultFetchLimits, LookUpWithSystem) {}

HoroscopeFetch::HoroscopeFetch(std::string baseAddress, FetchLimits limits, FamilyLookup lookup)
    : state_(std::make_unique<State>()) {
  if (std::optional<ServerAddress> server = ParseBaseAddress(baseAddress)) {
    state_->client.emplace(std::move(*server), limits, std::move(lookup));
  }
}

HoroscopeFetch::~HoroscopeFetch() = default;

std::string HoroscopeFetch::FetchHoroscopePage(const std::string& pageName) {
  // The caller only learns whether a page came: every failure, an
  // exception (out of memory, say) included, is an empty page.
  try {
    if (!state_->client) return {};
    return state_->client->Get("/lov/tom/" + pageName).value_or(std::string());
  } catch (...) {
    return {};
  }
}
