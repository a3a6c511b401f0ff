#include "loopback_listener.h"

#include <cstring>

#include "socket_platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#endif

using namespace socket_platform;

namespace {

// The next pending connection, or kNoSocket. A plain accept() handle is
// inheritable on Windows, so the flag is taken off there.
std::intptr_t AcceptPending(std::intptr_t listener) {
#ifdef _WIN32
  SOCKET accepted = ::accept(Native(listener), nullptr, nullptr);
  if (accepted != INVALID_SOCKET &&
      !SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0)) {
    closesocket(accepted);
    return kNoSocket;
  }
  return NonBlockingOrClosed(accepted);
#else
  return NonBlockingOrClosed(::accept4(Native(listener), nullptr, nullptr, SOCK_CLOEXEC));
#endif
}

// A connection that went away while it waited to be accepted: the next
// one may still come.
bool AbortedBeforeAccept() {
#ifdef _WIN32
  return WSAGetLastError() == WSAECONNRESET;
#else
  return errno == ECONNABORTED;
#endif
}

// A listener on a fixed port may bind again at once after a restart. Not
// on Windows: SO_REUSEADDR there lets another socket take a port in use,
// and a Windows port is free again at once anyway.
void AllowQuickRebind([[maybe_unused]] std::intptr_t handle) {
#ifndef _WIN32
  int yes = 1;
  setsockopt(Native(handle), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

}  // namespace

TcpSocket ConnectWithin(const std::string& numericAddress, std::uint16_t port, std::chrono::milliseconds timeout) {
  FixedAddresses address({numericAddress});
  return TcpSocket::ConnectToFirstThatAnswers(address, port, timeout, std::chrono::steady_clock::now() + timeout);
}

LoopbackListener::~LoopbackListener() { Close(); }

void LoopbackListener::Close() {
  if (handle_ != TcpSocket::kNoHandle) CloseSocket(handle_);
  handle_ = TcpSocket::kNoHandle;
}

bool LoopbackListener::Listen(const std::string& numericAddress, std::uint16_t port) {
  Close();
  if (!Started()) return false;
  sockaddr_storage address{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, numericAddress.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, numericAddress.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof *v6;
  } else {
    return false;
  }
  handle_ = OpenStreamSocket(address.ss_family);
  if (handle_ == TcpSocket::kNoHandle) return false;
  AllowQuickRebind(handle_);
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  bool listening = bind(Native(handle_), reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                   listen(Native(handle_), 16) == 0 &&
                   getsockname(Native(handle_), reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0;
  // The port sits at the same place in both families' addresses.
  if (listening) port_ = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  else Close();
  return listening;
}

TcpSocket LoopbackListener::Accept(SteadyTime deadline) {
  while (handle_ != TcpSocket::kNoHandle) {
    TcpSocket accepted(AcceptPending(handle_));
    if (accepted.IsOpen()) {
      // What the server sends goes out at once: no small last segment of
      // an answer waits for the client's delayed acknowledgement.
      int yes = 1;
      setsockopt(Native(accepted.Handle()), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
                 sizeof yes);
      return accepted;
    }
    if (AbortedBeforeAccept()) continue;
    if (LastErrorKind() != LastError::kTryAgain) return {};
    if (WaitUntilReady(handle_, Direction::kRead, deadline) != Readiness::kReady) return {};
  }
  return {};
}
