#pragma once
// A loopback HTTP server for tests that plays a fixed script on each
// connection it accepts ("wait for a request", "send these exact bytes",
// "pause", "close") and records what the client sent. Runs on its own
// threads over the program's socket layer, so it works natively and under
// Wine alike.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "socket.h"

struct ScriptStep {
  enum class Kind { kExpectRequest, kSend, kPause, kClose };
  Kind kind;
  std::string bytes;                   // kSend
  std::chrono::milliseconds pause{0};  // kPause
};

// Waits until a whole request head (up to its empty line) has arrived.
ScriptStep ExpectRequest();
// Sends the bytes in one go.
ScriptStep Send(std::string bytes);
ScriptStep Pause(std::chrono::milliseconds pause);
// Closes the connection (an orderly close). A script that ends without it
// keeps the connection open, reading, until the client closes it.
ScriptStep Close();

using ConnectionScript = std::vector<ScriptStep>;

class ScriptedServer {
 public:
  // One script per connection, in the order they are accepted; connections
  // beyond the last script are closed at once.
  explicit ScriptedServer(std::vector<ConnectionScript> scripts);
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

  void AcceptLoop();
  void Play(TcpSocket socket, std::size_t index);
  // Reads a little into the connection's record; false once the client closed it.
  bool ReadSome(TcpSocket& socket, std::size_t index);
  bool TakeRequest(std::size_t index);

  std::vector<ConnectionScript> scripts_;
  TcpListener listener_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Connection> connections_;
  std::vector<std::string> requests_;
  std::thread acceptThread_;
  std::vector<std::thread> connectionThreads_;  // touched only by the accept thread and the destructor
};
