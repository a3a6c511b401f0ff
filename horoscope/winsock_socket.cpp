// The socket platform on Windows (Winsock 2): select() for every wait,
// WSAGetLastError for the last error. select() rather than WSAPoll because
// WSAPoll does not report a refused connect on older Windows versions.
#include "socket_platform.h"

namespace socket_platform {

namespace {

timeval TimeLeft(SteadyTime deadline) {
  auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
  long long us = left.count() < 0 ? 0 : left.count();
  if (us > 1'000'000'000LL) us = 1'000'000'000LL;
  timeval tv;
  tv.tv_sec = static_cast<long>(us / 1'000'000);
  tv.tv_usec = static_cast<long>(us % 1'000'000);
  return tv;
}

// Sockets are not inherited by the processes the program starts unless
// asked for, so only non-blocking mode needs setting.
std::intptr_t NonBlockingOrClosed(SOCKET s) {
  if (s == INVALID_SOCKET) return TcpSocket::kNoHandle;
  u_long yes = 1;
  if (ioctlsocket(s, FIONBIO, &yes) != 0) {
    closesocket(s);
    return TcpSocket::kNoHandle;
  }
  return static_cast<std::intptr_t>(s);
}

}  // namespace

// Winsock is started once for the process and left running until it ends.
bool Started() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

std::intptr_t OpenStreamSocket(int family) { return NonBlockingOrClosed(::socket(family, SOCK_STREAM, IPPROTO_TCP)); }

std::intptr_t AcceptPending(std::intptr_t listener) {
  return NonBlockingOrClosed(::accept(Native(listener), nullptr, nullptr));
}

void CloseSocket(std::intptr_t handle) { closesocket(Native(handle)); }

// SO_REUSEADDR on Windows lets another socket take a port in use, which no
// listener should allow; a Windows port is free again at once anyway.
void AllowQuickRebind(std::intptr_t) {}

// A failed connect shows in the exception set.
Readiness WaitUntilReady(std::intptr_t handle, Direction direction, SteadyTime deadline) {
  SOCKET s = Native(handle);
  while (true) {
    fd_set wanted, failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(s, &wanted);
    FD_SET(s, &failed);
    timeval tv = TimeLeft(deadline);
    bool reading = direction == Direction::kRead;
    int ready = select(0, reading ? &wanted : nullptr, reading ? nullptr : &wanted, &failed, &tv);
    if (ready < 0) return Readiness::kError;
    if (ready > 0) return FD_ISSET(s, &failed) ? Readiness::kFailed : Readiness::kReady;
    if (std::chrono::steady_clock::now() >= deadline) return Readiness::kTimedOut;
  }
}

LastError LastErrorKind() {
  switch (WSAGetLastError()) {
    case WSAEWOULDBLOCK:
    case WSAEINTR:
      return LastError::kTryAgain;
    case WSAECONNRESET:
      return LastError::kAbortedBeforeAccept;
    default:
      return LastError::kOther;
  }
}

}  // namespace socket_platform
