// The socket layer on POSIX systems: non-blocking sockets, and poll() for
// every wait, so that each one ends at its deadline.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "socket.h"

namespace {

// Milliseconds left until deadline for poll(), rounded up so that a wait
// never ends before its deadline; 0 once it has passed.
int MillisecondsLeft(SteadyTime deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > 1'000'000 ? 1'000'000 : static_cast<int>(left.count());
}

// Waits for events on fd until deadline; the events that came, 0 on time-out, -1 on error.
int WaitFor(int fd, short events, SteadyTime deadline) {
  while (true) {
    pollfd entry{fd, events, 0};
    int ready = poll(&entry, 1, MillisecondsLeft(deadline));
    if (ready > 0) return entry.revents;
    if (ready == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return 0;
      continue;
    }
    if (errno != EINTR) return -1;
  }
}

bool MakeNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

std::vector<std::string> ResolveWithSystem(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<std::string> addresses;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    char text[NI_MAXHOST];
    if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0) {
      addresses.emplace_back(text);
    }
  }
  freeaddrinfo(found);
  return addresses;
}

void TcpSocket::Close() {
  if (handle_ != kNoHandle) ::close(Fd(handle_));
  handle_ = kNoHandle;
}

TcpSocket TcpSocket::Connect(const std::string& numericAddress, std::uint16_t port,
                             std::chrono::milliseconds timeout) {
  SteadyTime deadline = std::chrono::steady_clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(numericAddress.c_str(), service.c_str(), &hints, &found) != 0) return {};

  TcpSocket connection;
  int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd >= 0) {
    TcpSocket candidate(fd);
    if (MakeNonBlocking(fd)) {
      int result = ::connect(fd, found->ai_addr, found->ai_addrlen);
      if (result == 0) {
        connection = std::move(candidate);
      } else if (errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline) > 0) {
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
          connection = std::move(candidate);
        }
      }
    }
  }
  freeaddrinfo(found);
  return connection;
}

bool TcpSocket::SendAll(std::string_view bytes, SteadyTime deadline) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(Fd(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      int events = WaitFor(Fd(handle_), POLLOUT, deadline);
      if (events <= 0 || (events & (POLLERR | POLLHUP | POLLNVAL))) return false;
    } else {
      return false;
    }
  }
  return true;
}

TcpSocket::ReceiveResult TcpSocket::Receive(std::string& out, std::size_t maxBytes, SteadyTime deadline) {
  char buffer[64 * 1024];
  std::size_t want = maxBytes < sizeof buffer ? maxBytes : sizeof buffer;
  while (true) {
    ssize_t got = ::recv(Fd(handle_), buffer, want, 0);
    if (got > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
      return ReceiveResult::kData;
    }
    if (got == 0) return ReceiveResult::kClosed;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return ReceiveResult::kError;
    int events = WaitFor(Fd(handle_), POLLIN, deadline);
    if (events == 0) return ReceiveResult::kTimedOut;
    if (events < 0 || (events & POLLNVAL)) return ReceiveResult::kError;
  }
}

bool TcpSocket::PeerClosedOrSentUnasked() {
  int events = WaitFor(Fd(handle_), POLLIN, std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
  if (events == 0) return false;
  if (events < 0) return true;
  char byte;
  ssize_t got = ::recv(Fd(handle_), &byte, 1, MSG_PEEK);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  return true;  // closed (0), bytes waiting (1), or an error
}

TcpListener::~TcpListener() { Close(); }

void TcpListener::Close() {
  if (handle_ != TcpSocket::kNoHandle) ::close(Fd(handle_));
  handle_ = TcpSocket::kNoHandle;
}

bool TcpListener::Listen(std::uint16_t port) {
  Close();
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return false;
  handle_ = fd;
  int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
      !MakeNonBlocking(fd) || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Close();
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

TcpSocket TcpListener::Accept(SteadyTime deadline) {
  while (handle_ != TcpSocket::kNoHandle) {
    int fd = ::accept(Fd(handle_), nullptr, nullptr);
    if (fd >= 0) {
      TcpSocket accepted(fd);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      if (!MakeNonBlocking(fd)) return {};
      return accepted;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) return {};
    if (WaitFor(Fd(handle_), POLLIN, deadline) <= 0) return {};
  }
  return {};
}
