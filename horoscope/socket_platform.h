#pragma once
// The few things the socket core needs that POSIX and Winsock spell
// differently: starting the socket library, making a socket, closing it,
// non-blocking mode, waiting for readiness and telling a "try again" from a
// real error. posix_socket.cpp and winsock_socket.cpp supply them; the
// algorithms over them (the race of connects with its time bound, sending,
// receiving) live once, in socket.cpp.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "steady_time.h"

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

// The handle of no socket, on every platform (TcpSocket::kNoHandle).
inline constexpr std::intptr_t kNoSocket = -1;

inline NativeSocket Native(std::intptr_t handle) { return static_cast<NativeSocket>(handle); }

// Starts the socket library once for the process; false when it cannot.
bool Started();

// Runs work on a thread of its own that nobody joins: the bounded name
// lookup leaves a late lookup to finish alone. false when no thread could
// be started. work must not throw.
bool RunDetached(std::function<void()> work);

// A TCP socket of the family, not inherited by child processes, in
// non-blocking mode and with urgent data read inline; kNoSocket on failure.
std::intptr_t OpenStreamSocket(int family);
// A socket made elsewhere (accepted, say) in non-blocking mode and with
// urgent (out-of-band) data read inline, as ordinary bytes, or closed and
// kNoSocket when that cannot be set. Inline, urgent data cannot sit apart
// from the stream: on Windows, a socket holding it unread stays in
// select()'s exception set while recv says it would block.
std::intptr_t NonBlockingOrClosed(NativeSocket socket);
void CloseSocket(std::intptr_t handle);

#ifdef _WIN32
// WSASocketW's shape: how OpenStreamSocket makes its sockets, passed in so
// that a test can play an older Windows.
using SocketMaker = SOCKET(WSAAPI*)(int family, int type, int protocol, LPWSAPROTOCOL_INFOW info, GROUP group,
                                    DWORD flags);
// A TCP socket of the family made by make, not inherited by child
// processes: WSA_FLAG_NO_HANDLE_INHERIT, or, where the system does not know
// that flag (Windows 7 before SP1 says WSAEINVAL), the socket made without
// it and its inherit flag then cleared. INVALID_SOCKET on failure.
SOCKET OpenNotInherited(int family, SocketMaker make);
#endif

enum class Direction { kRead, kWrite };
enum class Readiness {
  kReady,     // the socket can be read (or written)
  kFailed,    // it reports an error or a hang-up (a refused connect, say)
  kTimedOut,  // the deadline passed first (for one socket: it is still waiting)
  kError,     // the wait itself failed
};
// Waits until at least one of the sockets can be read (or written) or has
// failed, or until the deadline, and puts in each (as long as handles) what
// became of every one: kReady, kFailed, or kTimedOut while it still waits.
// Returns kReady when one has, kTimedOut, or kError. A connect under way has
// ended when its socket can be written or has failed; its SO_ERROR says how.
Readiness WaitForAny(std::span<const std::intptr_t> handles, Direction direction, SteadyTime deadline,
                     std::span<Readiness> each);

// The same for one socket: kReady, kFailed, kTimedOut or kError.
inline Readiness WaitUntilReady(std::intptr_t handle, Direction direction, SteadyTime deadline) {
  Readiness each = Readiness::kTimedOut;
  Readiness any = WaitForAny({&handle, 1}, direction, deadline, {&each, 1});
  return any == Readiness::kReady ? each : any;
}

enum class LastError {
  kTryAgain,  // would block, interrupted, or a connect under way
  kOther,
};
// What the last failed socket call of this thread meant.
LastError LastErrorKind();

// What sending and receiving ask of the system. The socket core's loops go
// through this table, so that a test can play a system that behaves as only
// real Windows does; kSystemCalls is the system's own.
struct TransferCalls {
  // recv and send: how many bytes moved, 0 when the peer has closed (recv),
  // or less than 0 on failure, which lastErrorKind then tells.
  std::ptrdiff_t (*receive)(std::intptr_t handle, std::span<char> into);
  std::ptrdiff_t (*send)(std::intptr_t handle, std::string_view bytes);
  Readiness (*waitUntilReady)(std::intptr_t handle, Direction direction, SteadyTime deadline);
  LastError (*lastErrorKind)();
};
extern const TransferCalls kSystemCalls;

}  // namespace socket_platform
