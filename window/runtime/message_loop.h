#pragma once
// The program's event loop, one turn at a time. A message is dispatched
// with the dialog keys of the window (Tab and Shift+Tab move the focus
// through the input controls); when no message is waiting the loop falls
// idle and does the window's idle work.

#include <windows.h>

#include <functional>

// Dispatches one message taken from the queue.
void DispatchForWindow(HWND window, MSG& message);

// Dispatches every message already waiting, paint requests included, and
// returns as soon as the queue is empty; no waiting, no idle work. A WM_QUIT
// found on the way is put back for the event loop.
void DispatchWaitingMessages(HWND window);

enum class LoopTurn { Dispatched, FellIdle, Quit };

// One turn of the event loop: dispatches one waiting message, or, when none
// is waiting, runs `idleWork`. Never waits.
LoopTurn RunOneTurn(HWND window, const std::function<void()>& idleWork);
