#include "scripted_server.h"

#include <stdexcept>

namespace {

// Every wait of the server is short, so that it notices the end of a test.
constexpr std::chrono::milliseconds kPoll{20};

SteadyTime Soon() { return std::chrono::steady_clock::now() + kPoll; }

}  // namespace

ScriptStep ExpectRequest() { return {ScriptStep::Kind::kExpectRequest, {}, {}}; }
ScriptStep Send(std::string bytes) { return {ScriptStep::Kind::kSend, std::move(bytes), {}}; }
ScriptStep Pause(std::chrono::milliseconds pause) { return {ScriptStep::Kind::kPause, {}, pause}; }
ScriptStep Close() { return {ScriptStep::Kind::kClose, {}, {}}; }

ScriptedServer::ScriptedServer(std::vector<ConnectionScript> scripts) : scripts_(std::move(scripts)) {
  if (!listener_.Listen(0)) throw std::runtime_error("the test server cannot listen on loopback");
  port_ = listener_.Port();
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
  stopping_ = true;
  acceptThread_.join();
  for (std::thread& thread : connectionThreads_) thread.join();
}

std::string ScriptedServer::Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string ScriptedServer::Received(std::size_t connection) const {
  std::lock_guard lock(mutex_);
  return connection < connections_.size() ? connections_[connection].received : std::string();
}

std::vector<std::string> ScriptedServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool ScriptedServer::WaitUntilClosed(std::size_t connection, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return connection < connections_.size() && connections_[connection].closed;
  });
}

void ScriptedServer::AcceptLoop() {
  while (!stopping_) {
    TcpSocket socket = listener_.Accept(Soon());
    if (!socket.IsOpen()) continue;
    std::size_t index;
    {
      std::lock_guard lock(mutex_);
      index = connections_.size();
      connections_.emplace_back();
    }
    ++accepted_;
    connectionThreads_.emplace_back([this, index](TcpSocket s) { Play(std::move(s), index); }, std::move(socket));
  }
  listener_.Close();
}

bool ScriptedServer::ReadSome(TcpSocket& socket, std::size_t index) {
  std::string bytes;
  TcpSocket::ReceiveResult result = socket.Receive(bytes, 64 * 1024, Soon());
  if (result == TcpSocket::ReceiveResult::kData) {
    std::lock_guard lock(mutex_);
    connections_[index].received += bytes;
  }
  return result == TcpSocket::ReceiveResult::kData || result == TcpSocket::ReceiveResult::kTimedOut;
}

bool ScriptedServer::TakeRequest(std::size_t index) {
  std::lock_guard lock(mutex_);
  Connection& connection = connections_[index];
  std::size_t end = connection.received.find("\r\n\r\n", connection.requestEnd);
  if (end == std::string::npos) return false;
  requests_.push_back(connection.received.substr(connection.requestEnd, end + 4 - connection.requestEnd));
  connection.requestEnd = end + 4;
  return true;
}

void ScriptedServer::Play(TcpSocket socket, std::size_t index) {
  bool open = true;
  if (index < scripts_.size()) {
    for (const ScriptStep& step : scripts_[index]) {
      if (!open || stopping_) break;
      switch (step.kind) {
        case ScriptStep::Kind::kExpectRequest:
          while (open && !stopping_ && !TakeRequest(index)) open = ReadSome(socket, index);
          break;
        case ScriptStep::Kind::kSend:
          open = socket.SendAll(step.bytes, std::chrono::steady_clock::now() + std::chrono::seconds(10));
          break;
        case ScriptStep::Kind::kPause:
          std::this_thread::sleep_for(step.pause);
          break;
        case ScriptStep::Kind::kClose:
          socket.Close();
          open = false;
          break;
      }
    }
    // The script is over: keep listening, recording, until the client goes.
    while (open && !stopping_) {
      open = ReadSome(socket, index);
      while (TakeRequest(index)) {
      }
    }
  }
  socket.Close();
  {
    std::lock_guard lock(mutex_);
    connections_[index].closed = true;
  }
  changed_.notify_all();
}
