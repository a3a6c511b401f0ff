// The socket platform on Windows (Winsock 2): select() for every wait,
// WSAGetLastError for the last error. select() rather than WSAPoll because
// WSAPoll does not report a refused connect before Windows 10 2004, and
// select() does, in its exception set.
#include "socket_platform.h"

#include <process.h>

#include <memory>
#include <new>
#include <utility>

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

// A plain socket() handle is inheritable: a kept connection would live on
// in the browser that the home-page link starts. The sockets made here are
// not (WSA_FLAG_NO_HANDLE_INHERIT); an accepted one has the flag taken off.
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

// A thread of the system's own rather than a detached std::thread: MinGW's
// std::thread is winpthreads', and here, under load, a detached lookup
// thread that ended while other threads were being started and joined made
// one of those joins fail with "No such process" and abort the process.
// A system thread is no entry in winpthreads' table of threads.
bool RunDetached(std::function<void()> work) {
  auto* owned = new (std::nothrow) std::function<void()>(std::move(work));
  if (!owned) return false;
  const uintptr_t thread = _beginthreadex(
      nullptr, 0,
      [](void* argument) -> unsigned {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(argument));
        (*run)();
        return 0;
      },
      owned, 0, nullptr);
  if (thread == 0) {
    delete owned;
    return false;
  }
  CloseHandle(reinterpret_cast<HANDLE>(thread));
  return true;
}

std::intptr_t OpenStreamSocket(int family) {
  return NonBlockingOrClosed(
      WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
}

std::intptr_t AcceptPending(std::intptr_t listener) {
  SOCKET accepted = ::accept(Native(listener), nullptr, nullptr);
  if (accepted != INVALID_SOCKET &&
      !SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0)) {
    closesocket(accepted);
    return TcpSocket::kNoHandle;
  }
  return NonBlockingOrClosed(accepted);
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

// A connect that succeeds shows in the write set, one that fails in the
// exception set. The core never has more connects under way than one
// fd_set holds (FD_SETSIZE, 64).
Readiness WaitForConnects(std::span<const std::intptr_t> connecting, SteadyTime deadline, std::vector<bool>& ended) {
  ended.assign(connecting.size(), false);
  if (connecting.size() > FD_SETSIZE) return Readiness::kError;
  while (true) {
    fd_set connected, failed;
    FD_ZERO(&connected);
    FD_ZERO(&failed);
    for (std::intptr_t handle : connecting) {
      FD_SET(Native(handle), &connected);
      FD_SET(Native(handle), &failed);
    }
    timeval tv = TimeLeft(deadline);
    int ready = select(0, nullptr, &connected, &failed, &tv);
    if (ready < 0) return Readiness::kError;
    if (ready > 0) {
      for (std::size_t i = 0; i < connecting.size(); ++i) {
        ended[i] = FD_ISSET(Native(connecting[i]), &connected) || FD_ISSET(Native(connecting[i]), &failed);
      }
      return Readiness::kReady;
    }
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
