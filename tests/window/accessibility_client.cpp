/*
 * Takes snapshots of a window's accessible elements and gathers the events they raise.
 * ClientObjectOf gives the object to start from; ChildrenOf and HitAt go on from there, and both
 * pass what they get through FromVariant to ReadElement. A property that an element does not give
 * keeps its default in the snapshot instead of failing the read. EventListener works apart from
 * this and fills g_heard, the single list its callback knows, so only one listener may live at a
 * time.
 */
#include "accessibility_client.h"

#include "drawing/text_1251.h"

ComForTest::ComForTest() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

ComForTest::~ComForTest() {
  // Only a successful CoInitializeEx may be balanced. S_FALSE, for COM already started on this
  // thread, is a success and needs its CoUninitialize too.
  if (SUCCEEDED(result)) CoUninitialize();
}

namespace {

VARIANT ChildVariant(LONG childId) {
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = childId;
  return child;
}

// Takes over the string: copies it by its stored length, then frees it, so the caller must not use
// it again.
std::wstring Taken(BSTR text) {
  if (!text) return {};
  std::wstring result(text, SysStringLen(text));
  SysFreeString(text);
  return result;
}

// -1 marks an answer of another type, such as a role given as text, and differs from the 0 left by
// a failed call.
long LongOf(const VARIANT& value) { return value.vt == VT_I4 ? value.lVal : -1; }

// A child as AccessibleChildren, accHitTest or accNavigate hand it over.
SeenElement FromVariant(const ComPtr<IAccessible>& parent, VARIANT& child) {
  SeenElement seen;
  if (child.vt == VT_DISPATCH && child.pdispVal) {
    ComPtr<IAccessible> own;
    // QueryInterface adds a reference for own, so the VariantClear below releases only the one the
    // variant held.
    child.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(own.GetAddressOf()));
    if (own) seen = ReadElement(own, CHILDID_SELF);
  } else if (child.vt == VT_I4) {
    // A bare number is a simple child with no object of its own, so the parent is asked about it
    // by id.
    seen = ReadElement(parent, child.lVal);
  }
  VariantClear(&child);
  return seen;
}

}  // namespace

ComPtr<IAccessible> ClientObjectOf(HWND window) {
  ComPtr<IAccessible> object;
  AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                             reinterpret_cast<void**>(object.GetAddressOf()));
  return object;
}

SeenElement ReadElement(const ComPtr<IAccessible>& object, LONG childId) {
  SeenElement seen;
  seen.object = object;
  seen.childId = childId;
  const VARIANT child = ChildVariant(childId);
  BSTR text = nullptr;
  if (SUCCEEDED(object->get_accName(child, &text))) seen.name = Taken(text);
  // Taken has freed the last string; without this reset the pointer would still hold its old
  // address.
  text = nullptr;
  if (SUCCEEDED(object->get_accValue(child, &text))) seen.value = Taken(text);
  text = nullptr;
  if (SUCCEEDED(object->get_accDefaultAction(child, &text))) seen.defaultAction = Taken(text);
  VARIANT value;
  VariantInit(&value);
  if (SUCCEEDED(object->get_accRole(child, &value))) seen.role = LongOf(value);
  VariantClear(&value);
  if (SUCCEEDED(object->get_accState(child, &value))) seen.state = LongOf(value);
  VariantClear(&value);
  long left = 0, top = 0, width = 0, height = 0;
  if (SUCCEEDED(object->accLocation(&left, &top, &width, &height, child))) {
    // accLocation gives a size, while RECT wants edges: left 10 and width 30 make right 40.
    seen.location = RECT{left, top, left + width, top + height};
  }
  return seen;
}

std::vector<SeenElement> ChildrenOf(const ComPtr<IAccessible>& parent) {
  long count = 0;
  if (FAILED(parent->get_accChildCount(&count)) || count <= 0) return {};
  std::vector<VARIANT> children(static_cast<size_t>(count));
  for (VARIANT& child : children) VariantInit(&child);
  LONG obtained = 0;
  if (FAILED(AccessibleChildren(parent.Get(), 0, count, children.data(), &obtained))) return {};
  std::vector<SeenElement> seen;
  // Fewer children than counted may come back, so the loop stops at obtained and leaves the empty
  // variants alone.
  for (LONG i = 0; i < obtained; ++i) seen.push_back(FromVariant(parent, children[static_cast<size_t>(i)]));
  return seen;
}

SeenElement HitAt(const ComPtr<IAccessible>& root, POINT screenPoint) {
  VARIANT hit;
  VariantInit(&hit);
  // A point outside the object gives S_FALSE, which SUCCEEDED would let through, hence the
  // comparison with S_OK.
  if (root->accHitTest(screenPoint.x, screenPoint.y, &hit) != S_OK) return {};
  return FromVariant(root, hit);
}

std::string Narrow(const std::wstring& text) {
  // The test's messages print in the console's code page, which is UTF-8 here.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                         0, nullptr, nullptr);
  // The first call only measures. The length was passed explicitly, so no terminator is counted:
  // one Cyrillic letter gives 2 bytes, and empty text an empty string.
  std::string result(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length,
                      nullptr, nullptr);
  return result;
}

namespace {

// The hook's callback gets no pointer of the caller's, so it finds the list here. Null means that
// no listener lives, and Heard then does nothing.
std::vector<HeardEvent>* g_heard = nullptr;

void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD,
                    DWORD) {
  if (!g_heard) return;
  // Recorded first, in the order heard: the question below goes to the
  // other process, and while it waits the next event's callback runs.
  const std::size_t index = g_heard->size();
  g_heard->push_back(HeardEvent{event, window, objectId, childId, {}});
  // What a screen reader does on hearing it: asks the element what it says now.
  ComPtr<IAccessible> object;
  VARIANT child;
  VariantInit(&child);
  if (SUCCEEDED(AccessibleObjectFromEvent(window, static_cast<DWORD>(objectId), static_cast<DWORD>(childId),
                                          object.GetAddressOf(), &child))) {
    BSTR name = nullptr;
    if (SUCCEEDED(object->get_accName(child, &name)) && name) {
      // Found again by index, since events heard during the question may have moved the vector's
      // elements, or the listener may have gone.
      if (g_heard && index < g_heard->size()) (*g_heard)[index].name.assign(name, SysStringLen(name));
      SysFreeString(name);
    }
    VariantClear(&child);
  }
}

}  // namespace

EventListener::EventListener() {
  g_heard = new std::vector<HeardEvent>();
  // Zero for both process and thread takes in all of them on the desktop. Out of context, events
  // are delivered on this thread while it handles messages, so g_heard needs no lock.
  hook_ = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_END, nullptr, Heard, 0, 0,
                          WINEVENT_OUTOFCONTEXT);
}

EventListener::~EventListener() {
  // Unhooked before the list is freed, so that no new event finds it gone; this must happen on the
  // thread that set the hook.
  UnhookWinEvent(hook_);
  delete g_heard;
  g_heard = nullptr;
}

std::vector<HeardEvent> EventListener::ChildEventsOf(HWND window) const {
  std::vector<HeardEvent> events;
  for (const HeardEvent& heard : *g_heard) {
    // Events about the client area itself carry CHILDID_SELF and are left out.
    if (heard.window == window && heard.objectId == OBJID_CLIENT && heard.childId != CHILDID_SELF) {
      events.push_back(heard);
    }
  }
  return events;
}

std::vector<HeardEvent> EventListener::EventsOfKind(DWORD event) const {
  std::vector<HeardEvent> events;
  for (const HeardEvent& heard : *g_heard) {
    if (heard.event == event) events.push_back(heard);
  }
  return events;
}
