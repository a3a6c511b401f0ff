#pragma once
// Turning the server's name into addresses, with a bound on the wait. The
// AAAA and the A question are asked apart and at once (RFC 8305 section 3):
// a resolver that answers A and never AAAA, as some home routers do, then
// costs a short wait rather than the whole lookup bound.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "socket.h"
#include "steady_time.h"

enum class AddressFamily { kIpv6, kIpv4 };

// One family's numeric addresses of a host ("::1" for kIpv6, "127.0.0.1"
// for kIpv4), in the order to try them; empty when it has none or the
// lookup failed. It takes as long as the resolver does, on a thread of its
// own that may outlive the fetch, so it owns whatever it uses. The fetch
// takes one, so tests never ask a name server.
using FamilyLookup = std::function<std::vector<std::string>(const std::string& host, AddressFamily family)>;

// The system's resolver (getaddrinfo) for one family: TCP addresses, in the
// order the system gives them (its address selection rules).
std::vector<std::string> LookUpWithSystem(const std::string& host, AddressFamily family);

// At most this many lookups run at once in the process, four fetches'
// worth. Each fetch against a resolver that never answers leaves its two
// lookups running for as long as the resolver takes; clicks on the button
// must not pile up threads without end. While this many still run, a new
// lookup answers nothing at once, without asking; as they end, lookups
// work again.
inline constexpr int kMaxLookupsRunning = 8;

// How many lookups run now, in the whole process.
int LookupsRunning();

// The two lookups of one name under way, and their answers as they come,
// for the connect race: IPv6 first when both are in.
class HostLookup : public AddressSource {
 public:
  // Starts both lookups, each on a thread of its own; a numeric host is
  // its own address and needs no lookup. An answer that comes after
  // deadline is thrown away, and a lookup still running then is left to
  // finish alone. A lookup that finds kMaxLookupsRunning running answers
  // nothing.
  HostLookup(const std::string& host, FamilyLookup lookup, SteadyTime deadline);
  HostLookup(const HostLookup&) = delete;
  HostLookup& operator=(const HostLookup&) = delete;

  // Waits until connecting may start (RFC 8305 section 3): the AAAA answer
  // has come, or resolutionDelay has passed since the A answer; or both
  // answers are in, or the deadline has come. False when no address has
  // come by then, so there is nothing to connect to: a name that does not
  // exist fails as soon as both answers say so.
  bool WaitForFirstAddresses(std::chrono::milliseconds resolutionDelay);

  std::vector<std::string> TakeArrived() override;
  bool MayGrow() override;
  void WaitForArrival(SteadyTime until) override;

 private:
  struct Answers;  // shared with the lookup threads; whichever is last frees it
  std::shared_ptr<Answers> answers_;
  SteadyTime deadline_;
};
