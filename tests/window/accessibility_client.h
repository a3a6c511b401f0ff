#pragma once
// A screen reader's view of a window, read only through Active
// Accessibility's public calls, as any client in any process reads it:
// AccessibleObjectFromWindow, AccessibleChildren and each element's own
// properties, and the events a SetWinEventHook listener hears.

#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

// COM on the test's thread for as long as it lives.
struct ComForTest {
  ComForTest();
  ~ComForTest();
  HRESULT result;
};

// One element of the tree: an object of its own, or a simple child of its
// parent by id. Its properties as the client reads them.
struct SeenElement {
  ComPtr<IAccessible> object;  // the element's object, or its parent's for a simple child
  LONG childId = CHILDID_SELF;
  std::wstring name;
  std::wstring value;
  std::wstring defaultAction;
  long role = 0;
  long state = 0;
  RECT location{};  // in screen coordinates
};

// The window's client object, or null.
ComPtr<IAccessible> ClientObjectOf(HWND window);
// Reads one element (object + child id).
SeenElement ReadElement(const ComPtr<IAccessible>& object, LONG childId);
// The children of `parent` in the order it gives them, each read.
std::vector<SeenElement> ChildrenOf(const ComPtr<IAccessible>& parent);
// What a hit test of the window's object at a screen point gives, read;
// an element with neither object nor name when it gives nothing.
SeenElement HitAt(const ComPtr<IAccessible>& root, POINT screenPoint);

// Text for a failure message.
std::string Narrow(const std::wstring& text);

// One event heard by an out-of-context listener.
struct HeardEvent {
  DWORD event;
  HWND window;
  LONG objectId;
  LONG childId;
  std::wstring name;  // the element's name as the listener read it, just after recording the event
};

// While it lives, every object event of this process is heard; the events
// reach it while the thread handles its messages. Each event is recorded,
// in order, before its element is asked for its name.
class EventListener {
 public:
  EventListener();
  ~EventListener();
  EventListener(const EventListener&) = delete;
  EventListener& operator=(const EventListener&) = delete;
  // The events about the client area's children of `window`, in order.
  std::vector<HeardEvent> ChildEventsOf(HWND window) const;
  // The events of one kind, of any window, in order.
  std::vector<HeardEvent> EventsOfKind(DWORD event) const;

 private:
  HWINEVENTHOOK hook_;
};
