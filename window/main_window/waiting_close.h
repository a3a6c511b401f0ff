#pragma once
// A close that the user asked for while the window's thread was busy and
// could not answer (a forecast run holds it during its download): the
// request still waits in the thread's queue. It is looked for without
// handling anything else that waits there, since the run must not run the
// window's other handlers in its middle.

#include <windows.h>

// Whether a close of `window` waits: a WM_CLOSE or a system menu Close
// (WM_SYSCOMMAND SC_CLOSE) posted to it or to `applicationWindow` (the
// taskbar entry), a press on its close box, or Alt+F4 pressed while it or
// one of its controls had the focus. Of each kind only the first waiting
// message is looked at: the queue can be read without taking from it only
// from its front. Alt's own presses in front of an F4 are taken from the
// queue on the way (taking them updates the keyboard state as usual); nothing
// else is taken.
bool CloseIsWaiting(HWND window, HWND applicationWindow);
