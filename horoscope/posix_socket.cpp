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

std::intptr_t NonBlockingOrClosed(int fd) {
  if (fd < 0) return TcpSocket::kNoHandle;
  if (!MakeNonBlocking(fd)) {
    ::close(fd);
    return TcpSocket::kNoHandle;
  }
  return fd;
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

std::intptr_t OpenStreamSocket(int family) {
  return NonBlockingOrClosed(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
}

std::intptr_t AcceptPending(std::intptr_t listener) {
  return NonBlockingOrClosed(::accept4(Native(listener), nullptr, nullptr, SOCK_CLOEXEC));
}

void CloseSocket(std::intptr_t handle) { ::close(Native(handle)); }

void AllowQuickRebind(std::intptr_t handle) {
  int yes = 1;
  setsockopt(Native(handle), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

Readiness WaitUntilReady(std::intptr_t handle, Direction direction, SteadyTime deadline) {
  while (true) {
    pollfd entry{Native(handle), static_cast<short>(direction == Direction::kRead ? POLLIN : POLLOUT), 0};
    int ready = poll(&entry, 1, MillisecondsLeft(deadline));
    if (ready > 0) {
      if (entry.revents & POLLNVAL) return Readiness::kError;
      if (entry.revents & (POLLERR | POLLHUP)) return Readiness::kFailed;
      return Readiness::kReady;
    }
    if (ready == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return Readiness::kTimedOut;
      continue;
    }
    if (errno != EINTR) return Readiness::kError;
  }
}

// poll rather than select: select cannot watch a descriptor numbered past
// FD_SETSIZE, and a process may hold that many files.
Readiness WaitForConnects(std::span<const std::intptr_t> connecting, SteadyTime deadline, std::vector<bool>& ended) {
  std::vector<pollfd> entries;
  for (std::intptr_t handle : connecting) entries.push_back({Native(handle), POLLOUT, 0});
  ended.assign(connecting.size(), false);
  while (true) {
    int ready = poll(entries.data(), entries.size(), MillisecondsLeft(deadline));
    if (ready > 0) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].revents & POLLNVAL) return Readiness::kError;
        ended[i] = entries[i].revents != 0;
      }
      return Readiness::kReady;
    }
    if (ready == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return Readiness::kTimedOut;
      continue;
    }
    if (errno != EINTR) return Readiness::kError;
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
    case ECONNABORTED:
      return LastError::kAbortedBeforeAccept;
    default:
      return LastError::kOther;
  }
}

}  // namespace socket_platform
