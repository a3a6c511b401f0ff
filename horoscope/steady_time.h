#pragma once
// The clock of every deadline in the fetch: steady, so that a system clock
// set back or forward meanwhile moves no bound.

#include <chrono>

using SteadyTime = std::chrono::steady_clock::time_point;
