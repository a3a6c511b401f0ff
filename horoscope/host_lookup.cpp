// The name lookup with its bound. getaddrinfo takes no time limit and
// waits as long as the system's resolver does: with a name server that does
// not answer, ten seconds and more (two tries of five seconds on Linux,
// similar on Windows). So each lookup runs on a thread of its own that the
// fetch waits for only until its deadline; a lookup that is late is left to
// finish alone and its answer is thrown away.
//
// A thread rather than GetAddrInfoExW with its time-out: that time-out is
// honoured only for an overlapped (asynchronous) call on Windows 8 and
// later, Wine does not honour it at all, and POSIX has nothing like it, so
// the thread is the one way that bounds the lookup the same on every system
// the program runs on. A name that does not exist is not affected: the
// resolver says so at once, and so does the fetch.
#include "host_lookup.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "socket_platform.h"

using namespace socket_platform;

struct HostLookup::Answers {
  std::mutex mutex;
  std::condition_variable changed;
  // Each family's answer once it has come, and whether the race has it.
  std::optional<std::vector<std::string>> ipv6, ipv4;
  bool ipv6Taken = false, ipv4Taken = false;
  SteadyTime ipv6Came, ipv4Came;

  bool BothCame() const { return ipv6 && ipv4; }
  bool AnyAddress() const { return (ipv6 && !ipv6->empty()) || (ipv4 && !ipv4->empty()); }
  bool UntakenCame() const { return (ipv6 && !ipv6Taken) || (ipv4 && !ipv4Taken); }
};

namespace {

std::atomic<int> lookupsRunning{0};

// Takes one of the kMaxLookupsRunning places; false when all are taken.
bool TakeLookupPlace() {
  int running = lookupsRunning.load();
  while (running < kMaxLookupsRunning) {
    if (lookupsRunning.compare_exchange_weak(running, running + 1)) return true;
  }
  return false;
}

void LeaveLookupPlace() { lookupsRunning.fetch_sub(1); }

// family: AF_INET6, AF_INET, or AF_UNSPEC with AI_NUMERICHOST in flags to
// take only a numeric address, which the system turns into itself without
// asking anyone.
std::vector<std::string> AskTheSystem(const std::string& host, int family, int flags) {
  std::vector<std::string> addresses;
  if (!Started()) return addresses;
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    char text[NI_MAXHOST];
    if (getnameinfo(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), text, sizeof text, nullptr, 0,
                    NI_NUMERICHOST) == 0) {
      addresses.emplace_back(text);
    }
  }
  freeaddrinfo(found);
  return addresses;
}

}  // namespace

std::vector<std::string> LookUpWithSystem(const std::string& host, AddressFamily family) {
  return AskTheSystem(host, family == AddressFamily::kIpv6 ? AF_INET6 : AF_INET, 0);
}

int LookupsRunning() { return lookupsRunning.load(); }

HostLookup::HostLookup(const std::string& host, FamilyLookup lookup, SteadyTime deadline)
    : answers_(std::make_shared<Answers>()), deadline_(deadline) {
  // A numeric address needs no lookup, and no thread to wait for.
  std::vector<std::string> numeric = AskTheSystem(host, AF_UNSPEC, AI_NUMERICHOST);
  if (!numeric.empty()) {
    answers_->ipv6.emplace();
    answers_->ipv4.emplace();
    answers_->ipv6Came = answers_->ipv4Came = std::chrono::steady_clock::now();
    for (std::string& address : numeric) (IsIpv6(address) ? *answers_->ipv6 : *answers_->ipv4).push_back(address);
    return;
  }
  for (AddressFamily family : {AddressFamily::kIpv6, AddressFamily::kIpv4}) {
    auto answer = [answers = answers_, family](std::vector<std::string> addresses) {
      std::lock_guard<std::mutex> lock(answers->mutex);
      (family == AddressFamily::kIpv6 ? answers->ipv6 : answers->ipv4) = std::move(addresses);
      (family == AddressFamily::kIpv6 ? answers->ipv6Came : answers->ipv4Came) = std::chrono::steady_clock::now();
      answers->changed.notify_all();
    };
    if (!TakeLookupPlace()) {
      answer({});  // too many still hang: that family has nothing
      continue;
    }
    const bool started = RunDetached([answer, lookup, host, family] {
      std::vector<std::string> addresses;
      try {
        addresses = lookup(host, family);
      } catch (...) {
        // out of memory, say: the same as a name that does not resolve
      }
      answer(std::move(addresses));
      LeaveLookupPlace();
    });
    if (!started) {
      LeaveLookupPlace();
      answer({});  // no thread to be had: that family has nothing
    }
  }
}

bool HostLookup::WaitForFirstAddresses(std::chrono::milliseconds resolutionDelay) {
  std::unique_lock<std::mutex> lock(answers_->mutex);
  const Answers& answers = *answers_;
  while (true) {
    if (answers.BothCame() || (answers.ipv6 && !answers.ipv6->empty())) return answers.AnyAddress();
    SteadyTime until = deadline_;
    if (answers.ipv4 && !answers.ipv4->empty()) until = std::min(until, answers.ipv4Came + resolutionDelay);
    if (std::chrono::steady_clock::now() >= until) return answers.AnyAddress();
    answers_->changed.wait_until(lock, until);
  }
}

std::vector<std::string> HostLookup::TakeArrived() {
  std::lock_guard<std::mutex> lock(answers_->mutex);
  Answers& answers = *answers_;
  std::vector<std::string> arrived;
  // An answer that came after the deadline is too late to count.
  if (answers.ipv6 && !answers.ipv6Taken && answers.ipv6Came <= deadline_) {
    arrived = *answers.ipv6;
    answers.ipv6Taken = true;
  }
  if (answers.ipv4 && !answers.ipv4Taken && answers.ipv4Came <= deadline_) {
    arrived.insert(arrived.end(), answers.ipv4->begin(), answers.ipv4->end());
    answers.ipv4Taken = true;
  }
  return arrived;
}

bool HostLookup::MayGrow() {
  std::lock_guard<std::mutex> lock(answers_->mutex);
  return !answers_->BothCame() && std::chrono::steady_clock::now() < deadline_;
}

void HostLookup::WaitForArrival(SteadyTime until) {
  std::unique_lock<std::mutex> lock(answers_->mutex);
  answers_->changed.wait_until(lock, std::min(until, deadline_),
                               [this] { return answers_->UntakenCame() || answers_->BothCame(); });
}
