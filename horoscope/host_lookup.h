#pragma once
// Turning the server's name into addresses, with a bound on the wait.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using SteadyTime = std::chrono::steady_clock::time_point;

// Turns a host name into numeric addresses ("127.0.0.1", "::1"), in the
// order to try them; empty when it does not resolve by the deadline. The
// fetch takes one, so tests never ask a name server.
using HostResolver = std::function<std::vector<std::string>(const std::string& host, SteadyTime deadline)>;

// The system's resolver (getaddrinfo): TCP addresses of any family, in the
// order the system gives them (its address selection rules).
std::vector<std::string> ResolveWithSystem(const std::string& host, SteadyTime deadline);

// Runs lookup on a thread of its own and waits for it until the deadline:
// its result, or nothing when the deadline comes first. A lookup still
// running then is left to finish alone; it keeps what it needs alive.
std::vector<std::string> LookUpBefore(std::function<std::vector<std::string>()> lookup, SteadyTime deadline);
