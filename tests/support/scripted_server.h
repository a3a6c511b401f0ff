#pragma once
// The loopback HTTP server of the tests and the benchmarks. It plays a
// fixed script on each connection it accepts ("wait for a request", "send
// these exact bytes", "pause", "close", or "answer every request by its
// path") and records what the client sent. Runs on its own threads over the
// program's socket layer, so it works natively and under Wine alike.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include "loopback_listener.h"

// Request path ("/lov/tom/aries.html") to the whole answer sent for it.
using AnswersByPath = std::map<std::string, std::string>;

// Opened once by the test; scripts that wait at it go on from then on. The
// server holds its answer until the test has done what must come before it.
class ScriptGate {
 public:
  void Open() { open_ = true; }
  bool IsOpen() const { return open_; }

 private:
  std::atomic<bool> open_{false};
};

struct ScriptStep {
  enum class Kind { kExpectRequest, kSend, kPause, kClose, kServe, kWaitForGate };
  Kind kind;
  std::string bytes;                   // kSend
  std::chrono::milliseconds pause{0};  // kPause
  std::shared_ptr<const AnswersByPath> answers = nullptr;  // kServe
  std::shared_ptr<const ScriptGate> gate = nullptr;        // kWaitForGate
};

// Waits until a whole request head (up to its empty line) has arrived.
ScriptStep ExpectRequest();
// Sends the bytes in one go.
ScriptStep Send(std::string bytes);
ScriptStep Pause(std::chrono::milliseconds pause);
// Closes the connection (an orderly close). A script that ends without it
// keeps the connection open, reading, until the client closes it.
ScriptStep Close();
// Answers each request with the answer for its path (404 for any other)
// until the client closes the connection.
ScriptStep ServeByPath(AnswersByPath answers);
// Waits, reading nothing, until the gate is open.
ScriptStep WaitForGate(std::shared_ptr<const ScriptGate> gate);

// "200 OK" with a Content-Type, the Content-Length and the body, in one piece.
std::string OkAnswer(std::string_view body);

using ConnectionScript = std::vector<ScriptStep>;

class ScriptedServer {
 public:
  // One script per connection, in the order they are accepted; connections
  // beyond the last script are closed at once.
  explicit ScriptedServer(std::vector<ConnectionScript> scripts);
  // The same script on every connection, however many come.
  struct EveryConnection {};
  ScriptedServer(EveryConnection, ConnectionScript script);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:" and the port.
  std::string Address() const;

  int ConnectionsAccepted() const { return accepted_; }
  // Every byte received on the connection (0 for the first accepted).
  std::string Received(std::size_t connection) const;
  // Every request head received, over all connections, in order.
  std::vector<std::string> Requests() const;
  // Waits until the connection has ended on the server's side; false at
  // the time-out.
  bool WaitUntilClosed(std::size_t connection, std::chrono::milliseconds timeout) const;

 private:
  struct Connection {
    std::string received;
    std::size_t requestEnd = 0;  // where the next request head begins in received
    bool closed = false;
  };

  ScriptedServer(std::vector<ConnectionScript> scripts, bool everyConnection);
  void AcceptLoop();
  void Play(TcpSocket socket, std::size_t index);
  // Reads a little into the connection's record; false once the client closed it.
  bool ReadSome(TcpSocket& socket, std::size_t index);
  // Moves the next whole request head of the connection into Requests()
  // (and into taken); false when none has arrived.
  bool TakeRequest(std::size_t index, std::string* taken = nullptr);
  const ConnectionScript* ScriptFor(std::size_t index) const;
  bool Serve(TcpSocket& socket, std::size_t index, const AnswersByPath& answers);
  void JoinEndedConnections();

  std::vector<ConnectionScript> scripts_;
  bool everyConnection_ = false;
  LoopbackListener listener_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Connection> connections_;
  std::vector<std::string> requests_;
  std::thread acceptThread_;
  // By connection index; touched only by the accept thread and the destructor.
  std::vector<std::pair<std::size_t, std::thread>> connectionThreads_;
};
