// The name lookup with its bound. getaddrinfo takes no time limit and
// waits as long as the system's resolver does: with a name server that does
// not answer, ten seconds and more (two tries of five seconds on Linux,
// similar on Windows). So the lookup runs on a thread of its own that the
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

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "socket_platform.h"

using namespace socket_platform;

namespace {

// What a lookup thread and its waiter share; whichever is last frees it.
struct PendingLookup {
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
  std::vector<std::string> addresses;
};

// flags: AI_NUMERICHOST to take only a numeric address, which the system
// turns into itself without asking anyone.
std::vector<std::string> AskTheSystem(const std::string& host, int flags) {
  std::vector<std::string> addresses;
  if (!Started()) return addresses;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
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

std::vector<std::string> LookUpBefore(std::function<std::vector<std::string>()> lookup, SteadyTime deadline) {
  auto pending = std::make_shared<PendingLookup>();
  const bool started = RunDetached([pending, lookup = std::move(lookup)] {
    std::vector<std::string> addresses;
    try {
      addresses = lookup();
    } catch (...) {
      // out of memory, say: the same as a name that does not resolve
    }
    std::lock_guard<std::mutex> lock(pending->mutex);
    pending->addresses = std::move(addresses);
    pending->finished = true;
    pending->finishedChanged.notify_all();
  });
  if (!started) return {};  // no thread to be had
  std::unique_lock<std::mutex> lock(pending->mutex);
  if (!pending->finishedChanged.wait_until(lock, deadline, [&pending] { return pending->finished; })) return {};
  return std::move(pending->addresses);
}

std::vector<std::string> ResolveWithSystem(const std::string& host, SteadyTime deadline) {
  // A numeric address needs no lookup, and no thread to wait for.
  std::vector<std::string> numeric = AskTheSystem(host, AI_NUMERICHOST);
  if (!numeric.empty()) return numeric;
  return LookUpBefore([host] { return AskTheSystem(host, 0); }, deadline);
}
