// The socket platform on POSIX systems: poll() for every wait, errno for
// the last error. Every socket is made with SOCK_CLOEXEC, so no program
// started from this one inherits it.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "socket_platform.h"

namespace socket_platform {

namespace {

// Milliseconds left until deadline for poll(), rounded up so that a wait
// never ends before its deadline; 0 once it has passed.
int MillisecondsLeft(SteadyTime deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > 1'000'000 ? 1'000'000 : static_cast<int>(left.count());
}

bool MakeNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool ReadUrgentDataInline(int fd) {
  int yes = 1;
  return setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &yes, sizeof yes) == 0;
}

}  // namespace

bool Started() { return true; }

bool RunDetached(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

std::intptr_t NonBlockingOrClosed(int fd) {
  if (fd < 0) return kNoSocket;
  if (!MakeNonBlocking(fd) || !ReadUrgentDataInline(fd)) {
    ::close(fd);
    return kNoSocket;
  }
  return fd;
}

std::intptr_t OpenStreamSocket(int family) {
  return NonBlockingOrClosed(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
}

void CloseSocket(std::intptr_t handle) { ::close(Native(handle)); }

// poll rather than select: select cannot watch a descriptor numbered past
// FD_SETSIZE, and a process may hold that many files.
Readiness WaitForAny(std::span<const std::intptr_t> handles, Direction direction, SteadyTime deadline,
                     std::span<Readiness> each) {
  const short wanted = direction == Direction::kRead ? POLLIN : POLLOUT;
  std::vector<pollfd> entries;
  for (std::intptr_t handle : handles) entries.push_back({Native(handle), wanted, 0});
  while (true) {
    int ready = poll(entries.data(), entries.size(), MillisecondsLeft(deadline));
    if (ready > 0) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const short seen = entries[i].revents;
        if (seen & POLLNVAL) return Readiness::kError;
        each[i] = (seen & (POLLERR | POLLHUP)) ? Readiness::kFailed
                  : (seen & wanted)            ? Readiness::kReady
                                               : Readiness::kTimedOut;
      }
      return Readiness::kReady;
    }
    if (ready < 0 && errno != EINTR) return Readiness::kError;
    // Every pass, an interrupted one too: signals that keep coming must not
    // hold the wait past its deadline.
    if (std::chrono::steady_clock::now() >= deadline) return Readiness::kTimedOut;
  }
}

LastError LastErrorKind() {
  switch (errno) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINTR:
    case EINPROGRESS:
      return LastError::kTryAgain;
    default:
      return LastError::kOther;
  }
}

}  // namespace socket_platform
