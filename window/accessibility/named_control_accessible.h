#pragma once
// A name for a child window (an edit, a date picker) whose caption is
// painted by its parent, so that the system's accessible object of the
// control, which looks for a static control before it, finds none.
//
// The control's own object (the system's standard proxy, or the one the
// control gives itself) is wrapped in one that answers the name and passes
// everything else on. The control answers WM_GETOBJECT with the wrapper, so
// a screen reader that meets it through a focus event, through the parent's
// tree or through AccessibleObjectFromWindow hears the same name.
//
// A wrapper rather than Dynamic Annotation (IAccPropServices with
// PROPID_ACC_NAME): Wine's IAccPropServices is a stub that stores nothing,
// and the wrapper behaves the same under Wine and on Windows.

#include <windows.h>
#include <oleacc.h>

#include <string>

// Gives `control` the accessible name `name` for as long as it exists.
void NameForScreenReaders(HWND control, std::wstring name);

// The accessible object of a control as any client gets it (the named one
// for a control given a name above), with one reference for the caller;
// null when the control is gone.
IAccessible* AccessibleOfControl(HWND control);
