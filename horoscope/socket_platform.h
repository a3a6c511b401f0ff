#pragma once
// The few things the socket core needs that POSIX and Winsock spell
// differently: starting the socket library, making a socket, closing it,
// non-blocking mode, waiting for readiness and telling a "try again" from a
// real error. posix_socket.cpp and winsock_socket.cpp supply them; the
// algorithms over them (the race of connects with its time bound, sending,
// receiving, listening, accepting) live once, in socket.cpp.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/types.h>
#endif

namespace socket_platform {

#ifdef _WIN32
using NativeSocket = SOCKET;
// A vanished peer is reported by send's result; Winsock raises no signal.
inline constexpr int kSendFlags = 0;
#else
using NativeSocket = int;
// A peer that has gone must not kill the program with SIGPIPE.
inline constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

inline NativeSocket Native(std::intptr_t handle) { return static_cast<NativeSocket>(handle); }

// Starts the socket library once for the process; false when it cannot.
bool Started();

// Runs work on a thread of its own that nobody joins: the bounded name
// lookup leaves a late lookup to finish alone. false when no thread could
// be started. work must not throw.
bool RunDetached(std::function<void()> work);

// A TCP socket of the family, not inherited by child processes and in
// non-blocking mode; TcpSocket::kNoHandle on failure.
std::intptr_t OpenStreamSocket(int family);
// The next pending connection of a listening socket, set up the same way,
// or kNoHandle (LastError() says whether to try again).
std::intptr_t AcceptPending(std::intptr_t listener);
void CloseSocket(std::intptr_t handle);
// A listener on a fixed port may bind again at once after a restart.
void AllowQuickRebind(std::intptr_t handle);

enum class Direction { kRead, kWrite };
enum class Readiness {
  kReady,     // the socket can be read (or written)
  kFailed,    // it reports an error or a hang-up (a refused connect, say)
  kTimedOut,  // the deadline passed first
  kError,     // the wait itself failed
};
Readiness WaitUntilReady(std::intptr_t handle, Direction direction, SteadyTime deadline);

// Waits until at least one of the connects under way has ended, or until
// the deadline, and marks in ended (one flag a handle) those that have:
// each may have succeeded or failed, its SO_ERROR says which. kReady when
// one ended, kTimedOut, or kError.
Readiness WaitForConnects(std::span<const std::intptr_t> connecting, SteadyTime deadline, std::vector<bool>& ended);

enum class LastError {
  kTryAgain,             // would block, interrupted, or a connect under way
  kAbortedBeforeAccept,  // a pending connection went before accept took it
  kOther,
};
// What the last failed socket call of this thread meant.
LastError LastErrorKind();

}  // namespace socket_platform
