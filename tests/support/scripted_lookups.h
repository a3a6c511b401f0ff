#pragma once
// A stand-in for the fetch's two name lookups: each family answers the
// addresses the test gives it, when it gives them; a family the test never
// answers hangs, as a resolver that drops the question does, until this
// object goes (then it answers nothing). The lookups it hands out own all
// they use, since a late lookup may outlive its fetch.

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "host_lookup.h"

class ScriptedLookups {
 public:
  ScriptedLookups() = default;
  ScriptedLookups(const ScriptedLookups&) = delete;
  ScriptedLookups& operator=(const ScriptedLookups&) = delete;
  ~ScriptedLookups() {
    Answer(AddressFamily::kIpv6, {});
    Answer(AddressFamily::kIpv4, {});
  }

  // The family's answer, once; later answers are ignored.
  void Answer(AddressFamily family, std::vector<std::string> addresses) {
    try {
      Of(family).answer->set_value(std::move(addresses));
    } catch (const std::future_error&) {
      // answered already
    }
  }

  FamilyLookup Lookup() const {
    return [ipv6 = ipv6_.answered, ipv4 = ipv4_.answered](const std::string&, AddressFamily family) {
      return (family == AddressFamily::kIpv6 ? ipv6 : ipv4).get();
    };
  }

 private:
  struct Family {
    std::shared_ptr<std::promise<std::vector<std::string>>> answer =
        std::make_shared<std::promise<std::vector<std::string>>>();
    std::shared_future<std::vector<std::string>> answered = answer->get_future().share();
  };
  Family& Of(AddressFamily family) { return family == AddressFamily::kIpv6 ? ipv6_ : ipv4_; }

  Family ipv6_, ipv4_;
};
