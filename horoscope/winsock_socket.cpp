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

std::intptr_t NonBlockingOrClosed(SOCKET s) {
  if (s == INVALID_SOCKET) return kNoSocket;
  u_long yes = 1;
  BOOL urgentInline = TRUE;
  if (ioctlsocket(s, FIONBIO, &yes) != 0 ||
      setsockopt(s, SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<const char*>(&urgentInline), sizeof urgentInline) != 0) {
    closesocket(s);
    return kNoSocket;
  }
  return static_cast<std::intptr_t>(s);
}

// A plain socket() handle is inheritable: a kept connection would live on
// in the browser that the home-page link starts. WSA_FLAG_NO_HANDLE_INHERIT
// came with Windows 7 SP1 (and KB2398202); on a Windows 7 without them
// every socket would fail, so there the flag is cleared after the making.
// A child started in the moment between the two would inherit the socket;
// the program starts its one child (the browser) from the window's thread,
// which runs the fetch too, so no child starts while a socket is made.
SOCKET OpenNotInherited(int family, SocketMaker make) {
  const DWORD flags = WSA_FLAG_OVERLAPPED;
  SOCKET s = make(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, flags | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s != INVALID_SOCKET || WSAGetLastError() != WSAEINVAL) return s;
  s = make(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, flags);
  if (s != INVALID_SOCKET && !SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0)) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

std::intptr_t OpenStreamSocket(int family) { return NonBlockingOrClosed(OpenNotInherited(family, WSASocketW)); }

void CloseSocket(std::intptr_t handle) { closesocket(Native(handle)); }

// Ready sockets show in the read (or write) set; a failed connect, and a
// socket that failed otherwise, in the exception set. The core never waits
// on more sockets than one fd_set holds (FD_SETSIZE, 64).
Readiness WaitForAny(std::span<const std::intptr_t> handles, Direction direction, SteadyTime deadline,
                     std::span<Readiness> each) {
  if (handles.size() > FD_SETSIZE) return Readiness::kError;
  const bool reading = direction == Direction::kRead;
  while (true) {
    fd_set wanted, failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    for (std::intptr_t handle : handles) {
      FD_SET(Native(handle), &wanted);
      FD_SET(Native(handle), &failed);
    }
    timeval tv = TimeLeft(deadline);
    int ready = select(0, reading ? &wanted : nullptr, reading ? nullptr : &wanted, &failed, &tv);
    if (ready < 0) return Readiness::kError;
    if (ready > 0) {
      for (std::size_t i = 0; i < handles.size(); ++i) {
        each[i] = FD_ISSET(Native(handles[i]), &failed)   ? Readiness::kFailed
                  : FD_ISSET(Native(handles[i]), &wanted) ? Readiness::kReady
                                                          : Readiness::kTimedOut;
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
    default:
      return LastError::kOther;
  }
}

}  // namespace socket_platform
