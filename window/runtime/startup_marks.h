#pragma once
// Marks of the start-up's phases for the start-up benchmark
// (tools/bench-startup.sh): when the environment variable
// ORVESSA_STARTUP_MARKS names a file, each mark appends a line with its
// name and the performance counter's value then, which the benchmark puts
// on one time line with the process's start. Without the variable a mark
// does nothing.

void MarkStartupPhase(const char* phase) noexcept;
