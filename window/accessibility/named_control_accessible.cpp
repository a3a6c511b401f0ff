/*
 * Gives a child control an accessible name and leaves the rest of its accessibility to the
 * control. NameForScreenReaders subclasses the control and hands the subclass a heap copy of the
 * name. When WM_GETOBJECT asks for the client object, the subclass fetches the control's own
 * object from the procedure below it and answers with a wrapper around it. AccessibleOfControl
 * asks from outside and so receives that wrapper. The subclass owns the name until WM_NCDESTROY,
 * while each wrapper has its own copy, because a client may hold it after the control is gone.
 */
#include "accessibility/named_control_accessible.h"

#include "accessibility/accessible_object.h"

#include <commctrl.h>

#include <utility>

namespace {

constexpr UINT_PTR kSubclassId = 0x4E414D45;  // one subclass of this kind per control

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The control's own object wrapped: the name is ours, everything else is the
// control's. The wrapper answers for the control's window through IOleWindow,
// which WindowFromAccessibleObject asks first.
class NamedAccessible final : public AccessibleObject {
 public:
  // Takes over the caller's reference to inner without an AddRef; the destructor releases it.
  NamedAccessible(HWND control, IAccessible* inner, std::wstring name)
      : control_(control), inner_(inner), name_(std::move(name)) {}

  // IOleWindow.
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = control_;
    return S_OK;
  }

  // IDispatch, passed on.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return inner_->GetTypeInfo(index, locale, info);
  }
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                             DISPID* ids) override {
    return inner_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
    return inner_->Invoke(id, iid, locale, flags, params, result, exception, argumentError);
  }

  // IAccessible: the name of the control itself is ours.
  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override {
    // Parts inside the control keep the names the control gives them.
    if (!IsSelf(child)) return inner_->get_accName(child, name);
    if (!name) return E_POINTER;
    if (!IsWindow(control_)) return RPC_E_DISCONNECTED;
    *name = SysAllocString(name_.c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
  }

  // The rest, passed on; a control that is gone no longer answers.
#define PASS_ON(call)                               \
  if (!IsWindow(control_)) return RPC_E_DISCONNECTED; \
  return inner_->call
  // PASS_ON expands to two statements, the first of which can return from the method, so it has to
  // stand in the method's own braces and not behind an unbraced if.
  STDMETHODIMP get_accParent(IDispatch** parent) override { PASS_ON(get_accParent(parent)); }
  STDMETHODIMP get_accChildCount(long* count) override { PASS_ON(get_accChildCount(count)); }
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** object) override {
    PASS_ON(get_accChild(child, object));
  }
  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override {
    PASS_ON(get_accValue(child, value));
  }
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* text) override {
    PASS_ON(get_accDescription(child, text));
  }
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override {
    PASS_ON(get_accRole(child, role));
  }
  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override {
    PASS_ON(get_accState(child, state));
  }
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override { PASS_ON(get_accHelp(child, help)); }
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    PASS_ON(get_accHelpTopic(file, child, topic));
  }
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    PASS_ON(get_accKeyboardShortcut(child, shortcut));
  }
  STDMETHODIMP get_accFocus(VARIANT* focus) override { PASS_ON(get_accFocus(focus)); }
  STDMETHODIMP get_accSelection(VARIANT* selection) override {
    PASS_ON(get_accSelection(selection));
  }
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override {
    PASS_ON(get_accDefaultAction(child, action));
  }
  STDMETHODIMP accSelect(long flags, VARIANT child) override { PASS_ON(accSelect(flags, child)); }
  STDMETHODIMP accLocation(long* left, long* top, long* width, long* height,
                           VARIANT child) override {
    PASS_ON(accLocation(left, top, width, height, child));
  }
  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override {
    PASS_ON(accNavigate(direction, start, end));
  }
  STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override {
    PASS_ON(accHitTest(x, y, child));
  }
  STDMETHODIMP accDoDefaultAction(VARIANT child) override { PASS_ON(accDoDefaultAction(child)); }
  STDMETHODIMP put_accName(VARIANT child, BSTR name) override { PASS_ON(put_accName(child, name)); }
  STDMETHODIMP put_accValue(VARIANT child, BSTR value) override {
    PASS_ON(put_accValue(child, value));
  }
#undef PASS_ON

 private:
  // Private, so the wrapper goes only through its last Release, and the control's object is let go
  // with it.
  ~NamedAccessible() override { inner_->Release(); }

  HWND control_;
  IAccessible* inner_;
  std::wstring name_;
};

// The object the control gives of itself, or else the system's standard
// one. Called from the subclass only: DefSubclassProc asks the control below it.
IAccessible* OwnAccessibleOf(HWND control) {
  IAccessible* own = nullptr;
  // DefSubclassProc goes to the next procedure in the chain. Sending the message to the window
  // would come back to NamedControlProc and recurse without end.
  const LRESULT answer = DefSubclassProc(control, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  // A positive answer stands for an object, which ObjectFromLresult turns into a pointer with a
  // reference. Zero means the control has no object of its own, and the system's standard one is
  // tried next.
  if (answer > 0 &&
      SUCCEEDED(ObjectFromLresult(answer, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&own)))) {
    return own;
  }
  if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&own)))) {
    return own;
  }
  return nullptr;
}

LRESULT CALLBACK NamedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR, DWORD_PTR nameData) {
  auto* name = reinterpret_cast<std::wstring*>(nameData);
  switch (message) {
    case WM_GETOBJECT:
      // Only the client object is wrapped; requests for other objects, such as the window or its
      // scroll bars, go on to the control.
      if (static_cast<LONG>(lParam) == OBJID_CLIENT) {
        if (IAccessible* own = OwnAccessibleOf(control)) {
          // A new wrapper for each request; it takes over the reference in own and copies the
          // name.
          auto* named = new NamedAccessible(control, own, *name);
          const LRESULT answer =
              LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(named));
          // LresultFromObject holds a reference of its own when it succeeds, so the maker's can
          // go. When it fails, this deletes the wrapper and releases the control's object.
          named->Release();
          // Without an answer the message goes on to the control, which then replies under its own
          // name.
          if (answer > 0) return answer;
        }
      }
      break;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message a window gets. The subclass comes off before its name is
      // deleted, so no later call can find a dangling pointer, and the message still goes down the
      // chain.
      RemoveWindowSubclass(control, NamedControlProc, kSubclassId);
      delete name;
      break;
    default:
      break;
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

// Call it on the thread that owns the control, as SetWindowSubclass does not work across threads.
void NameForScreenReaders(HWND control, std::wstring name) {
  // On the heap because the subclass reads it long after this call returns; WM_NCDESTROY frees it.
  auto* kept = new std::wstring(std::move(name));
  if (!SetWindowSubclass(control, NamedControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(kept))) {
    // With no subclass in place nobody else would free the name; the control simply keeps the name
    // it had.
    delete kept;
  }
}

// The caller owns the reference it gets and must release it or pass it on. Null means that the
// window is gone or gave no object.
IAccessible* AccessibleOfControl(HWND control) {
  // Through the control's WM_GETOBJECT, as any client asks, so a named
  // control gives its wrapper.
  IAccessible* object = nullptr;
  if (!IsWindow(control) ||
      FAILED(AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&object)))) {
    return nullptr;
  }
  return object;
}
