// The socket layer on Windows (Winsock 2): non-blocking sockets, and
// select() for every wait, so that each one ends at its deadline. select()
// rather than WSAPoll because WSAPoll does not report a refused connect on
// older Windows versions.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "socket.h"

namespace {

// Winsock is started once for the process and left running until it ends.
bool WinsockStarted() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

SOCKET Sock(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

timeval TimeLeft(SteadyTime deadline) {
  auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
  long long us = left.count() < 0 ? 0 : left.count();
  if (us > 1'000'000'000LL) us = 1'000'000'000LL;
  timeval tv;
  tv.tv_sec = static_cast<long>(us / 1'000'000);
  tv.tv_usec = static_cast<long>(us % 1'000'000);
  return tv;
}

enum class Ready { kYes, kFailed, kTimedOut, kError };

// Waits until the socket is readable (or writable), or until deadline. A
// failed connect shows in the exception set.
Ready WaitFor(SOCKET s, bool forWriting, SteadyTime deadline) {
  while (true) {
    fd_set wanted, failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(s, &wanted);
    FD_SET(s, &failed);
    timeval tv = TimeLeft(deadline);
    int ready = select(0, forWriting ? nullptr : &wanted, forWriting ? &wanted : nullptr, &failed, &tv);
    if (ready < 0) return Ready::kError;
    if (ready > 0) return FD_ISSET(s, &failed) ? Ready::kFailed : Ready::kYes;
    if (std::chrono::steady_clock::now() >= deadline) return Ready::kTimedOut;
  }
}

bool MakeNonBlocking(SOCKET s) {
  u_long yes = 1;
  return ioctlsocket(s, FIONBIO, &yes) == 0;
}

bool WouldBlock() {
  int error = WSAGetLastError();
  return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

}  // namespace

std::vector<std::string> ResolveWithSystem(const std::string& host) {
  std::vector<std::string> addresses;
  if (!WinsockStarted()) return addresses;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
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

void TcpSocket::Close() {
  if (handle_ != kNoHandle) closesocket(Sock(handle_));
  handle_ = kNoHandle;
}

TcpSocket TcpSocket::Connect(const std::string& numericAddress, std::uint16_t port,
                             std::chrono::milliseconds timeout) {
  if (!WinsockStarted()) return {};
  SteadyTime deadline = std::chrono::steady_clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(numericAddress.c_str(), service.c_str(), &hints, &found) != 0) return {};

  TcpSocket connection;
  SOCKET s = socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP);
  if (s != INVALID_SOCKET) {
    TcpSocket candidate(static_cast<std::intptr_t>(s));
    if (MakeNonBlocking(s)) {
      int result = ::connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen));
      if (result == 0) {
        connection = std::move(candidate);
      } else if (WSAGetLastError() == WSAEWOULDBLOCK && WaitFor(s, true, deadline) == Ready::kYes) {
        int error = 0;
        int length = sizeof error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0) {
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
    int chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<int>(bytes.size());
    int sent = ::send(Sock(handle_), bytes.data(), chunk, 0);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent == SOCKET_ERROR && WouldBlock()) {
      if (WaitFor(Sock(handle_), true, deadline) != Ready::kYes) return false;
    } else {
      return false;
    }
  }
  return true;
}

TcpSocket::ReceiveResult TcpSocket::Receive(std::string& out, std::size_t maxBytes, SteadyTime deadline) {
  char buffer[64 * 1024];
  int want = static_cast<int>(maxBytes < sizeof buffer ? maxBytes : sizeof buffer);
  while (true) {
    int got = ::recv(Sock(handle_), buffer, want, 0);
    if (got > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
      return ReceiveResult::kData;
    }
    if (got == 0) return ReceiveResult::kClosed;
    if (!WouldBlock()) return ReceiveResult::kError;
    Ready ready = WaitFor(Sock(handle_), false, deadline);
    if (ready == Ready::kTimedOut) return ReceiveResult::kTimedOut;
    if (ready == Ready::kError) return ReceiveResult::kError;
  }
}

bool TcpSocket::PeerClosedOrSentUnasked() {
  Ready ready = WaitFor(Sock(handle_), false, std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
  if (ready == Ready::kTimedOut) return false;
  if (ready != Ready::kYes) return true;
  char byte;
  int got = ::recv(Sock(handle_), &byte, 1, MSG_PEEK);
  if (got == SOCKET_ERROR && WouldBlock()) return false;
  return true;  // closed (0), bytes waiting (1), or an error
}

TcpListener::~TcpListener() { Close(); }

void TcpListener::Close() {
  if (handle_ != TcpSocket::kNoHandle) closesocket(Sock(handle_));
  handle_ = TcpSocket::kNoHandle;
}

bool TcpListener::Listen(std::uint16_t port) {
  Close();
  if (!WinsockStarted()) return false;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  handle_ = static_cast<std::intptr_t>(s);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 16) != 0 ||
      !MakeNonBlocking(s) || getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Close();
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

TcpSocket TcpListener::Accept(SteadyTime deadline) {
  while (handle_ != TcpSocket::kNoHandle) {
    SOCKET s = ::accept(Sock(handle_), nullptr, nullptr);
    if (s != INVALID_SOCKET) {
      TcpSocket accepted(static_cast<std::intptr_t>(s));
      if (!MakeNonBlocking(s)) return {};
      return accepted;
    }
    if (!WouldBlock() && WSAGetLastError() != WSAECONNRESET) return {};
    if (WaitFor(Sock(handle_), false, deadline) != Ready::kYes) return {};
  }
  return {};
}
