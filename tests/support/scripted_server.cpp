/*
 * Accepts loopback connections on one thread and plays each connection's script on a thread of its
 * own, while the test asks from outside what has arrived. One mutex guards the connection records
 * and the request list, and it is not held across a socket call or a sleep. Accepting, reading and
 * waiting at a gate go in short polls, so that stopping_ is soon noticed; a send or a pause runs
 * to its own end first.
 */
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
ScriptStep ServeByPath(AnswersByPath answers) {
  return {ScriptStep::Kind::kServe, {}, {}, std::make_shared<const AnswersByPath>(std::move(answers))};
}

ScriptStep WaitForGate(std::shared_ptr<const ScriptGate> gate) {
  return {ScriptStep::Kind::kWaitForGate, {}, {}, nullptr, std::move(gate)};
}

std::string OkAnswer(std::string_view body) {
  std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n";
  answer.append(body);
  return answer;
}

ScriptedServer::ScriptedServer(std::vector<ConnectionScript> scripts) : ScriptedServer(std::move(scripts), false) {}

ScriptedServer::ScriptedServer(EveryConnection, ConnectionScript script)
    : ScriptedServer(std::vector<ConnectionScript>{std::move(script)}, true) {}

ScriptedServer::ScriptedServer(std::vector<ConnectionScript> scripts, bool everyConnection)
    : scripts_(std::move(scripts)), everyConnection_(everyConnection) {
  // Throws before a thread exists, so a failed start leaves nothing to join. The port is copied
  // before the accept thread starts, and Port() and Address() can then read it without a lock.
  if (!listener_.Listen(0)) throw std::runtime_error("the test server cannot listen on loopback");
  port_ = listener_.Port();
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
  stopping_ = true;
  // The accept thread goes first: it is the one that adds to connectionThreads_, so after this
  // join the list no longer changes and can be walked without a lock.
  acceptThread_.join();
  for (auto& [index, thread] : connectionThreads_) thread.join();
}

std::string ScriptedServer::Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string ScriptedServer::Received(std::size_t connection) const {
  std::lock_guard lock(mutex_);
  // A connection not accepted yet gives an empty string, not an error.
  return connection < connections_.size() ? connections_[connection].received : std::string();
}

std::vector<std::string> ScriptedServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool ScriptedServer::WaitUntilClosed(std::size_t connection, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The index is checked inside the predicate, so a test may start waiting before the connection
  // has been accepted.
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
      // The record must exist before the thread starts, since Play finds it by index. Records are
      // reached by index under the lock, not by a kept reference, because this call may move them
      // all.
      connections_.emplace_back();
    }
    ++accepted_;
    JoinEndedConnections();
    connectionThreads_.emplace_back(index, std::thread([this, index](TcpSocket s) { Play(std::move(s), index); },
                                                       std::move(socket)));
  }
  listener_.Close();
}

// A benchmark opens thousands of connections: their ended threads go as
// new ones come, not all at the end.
void ScriptedServer::JoinEndedConnections() {
  std::erase_if(connectionThreads_, [this](std::pair<std::size_t, std::thread>& entry) {
    {
      std::lock_guard lock(mutex_);
      if (!connections_[entry.first].closed) return false;
    }
    // Erasing a std::thread that is still joinable would end the program. The wait is short,
    // because Play sets closed as nearly its last act.
    entry.second.join();
    return true;
  });
}

const ConnectionScript* ScriptedServer::ScriptFor(std::size_t index) const {
  if (everyConnection_) return &scripts_.front();
  // Null, for a connection beyond the last script, makes Play close it at once.
  return index < scripts_.size() ? &scripts_[index] : nullptr;
}

bool ScriptedServer::ReadSome(TcpSocket& socket, std::size_t index) {
  char bytes[16 * 1024];
  std::size_t got = 0;
  TcpSocket::ReceiveResult result = socket.Receive(bytes, got, Soon());
  if (result == TcpSocket::ReceiveResult::kData) {
    std::lock_guard lock(mutex_);
    connections_[index].received.append(bytes, got);
  }
  // A time-out still counts as open: the caller loops, looks at stopping_ and tries again.
  return result == TcpSocket::ReceiveResult::kData || result == TcpSocket::ReceiveResult::kTimedOut;
}

bool ScriptedServer::TakeRequest(std::size_t index, std::string* taken) {
  std::lock_guard lock(mutex_);
  Connection& connection = connections_[index];
  // The search starts where the last head ended, so two requests that arrive together are taken by
  // two calls without another read. If the first head is 40 bytes long with its empty line,
  // requestEnd becomes 40 and the next search begins there. Content-Length is not looked at:
  // whatever follows the empty line counts as the next head.
  std::size_t end = connection.received.find("\r\n\r\n", connection.requestEnd);
  if (end == std::string::npos) return false;
  requests_.push_back(connection.received.substr(connection.requestEnd, end + 4 - connection.requestEnd));
  connection.requestEnd = end + 4;
  if (taken != nullptr) *taken = requests_.back();
  return true;
}

// "GET /path HTTP/1.1": the path is the second word of the request line.
std::string RequestPath(const std::string& request) {
  // For "GET /a HTTP/1.1" start is 4 and the next space is at 6, which gives "/a". With no space
  // at all, npos + 1 wraps to 0 and the whole text is returned.
  std::size_t start = request.find(' ') + 1;
  return request.substr(start, request.find(' ', start) - start);
}

bool ScriptedServer::Serve(TcpSocket& socket, std::size_t index, const AnswersByPath& answers) {
  static const std::string kNotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
  bool open = true;
  while (open && !stopping_) {
    std::string request;
    // Requests already recorded are answered before more is read, so answers go out in the order
    // the requests came.
    if (!TakeRequest(index, &request)) {
      open = ReadSome(socket, index);
      continue;
    }
    auto answer = answers.find(RequestPath(request));
    open = socket.SendAll(answer == answers.end() ? kNotFound : answer->second,
                          std::chrono::steady_clock::now() + std::chrono::seconds(10));
  }
  return open;
}

// Runs on the connection's own thread. open turns false when the client has gone, a send fails or
// the script closes; the remaining steps are then skipped, but the connection is still marked
// closed at the end.
void ScriptedServer::Play(TcpSocket socket, std::size_t index) {
  bool open = true;
  if (const ConnectionScript* script = ScriptFor(index)) {
    for (const ScriptStep& step : *script) {
      if (!open || stopping_) break;
      switch (step.kind) {
        case ScriptStep::Kind::kExpectRequest:
          while (open && !stopping_ && !TakeRequest(index)) open = ReadSome(socket, index);
          break;
        case ScriptStep::Kind::kServe:
          open = Serve(socket, index, *step.answers);
          break;
        case ScriptStep::Kind::kSend:
          open = socket.SendAll(step.bytes, std::chrono::steady_clock::now() + std::chrono::seconds(10));
          break;
        case ScriptStep::Kind::kPause:
          std::this_thread::sleep_for(step.pause);
          break;
        // Nothing is read here, so a client that leaves during the wait is noticed only by a later
        // step.
        case ScriptStep::Kind::kWaitForGate:
          while (!stopping_ && !step.gate->IsOpen()) std::this_thread::sleep_for(kPoll);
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
      // Late requests get no answer, but they still show up in Requests().
      while (TakeRequest(index)) {
      }
    }
  }
  socket.Close();
  {
    // Set after the socket is closed, so that WaitUntilClosed returns true only once the server's
    // end is shut. Notifying after the lock is released lets the woken test take the mutex at
    // once.
    std::lock_guard lock(mutex_);
    connections_[index].closed = true;
  }
  changed_.notify_all();
}
