#pragma once
// What every accessible object of the window shares: COM's reference count
// and the two interfaces a screen reader asks for, IAccessible and
// IOleWindow (which WindowFromAccessibleObject asks first). A subclass gives
// the IAccessible and IOleWindow methods; it is made with one reference,
// which its maker owns, and deleted with its last one.

#include <windows.h>
#include <oleacc.h>

#include <atomic>

class AccessibleObject : public IAccessible, public IOleWindow {
 public:
  AccessibleObject() = default;
  AccessibleObject(const AccessibleObject&) = delete;
  AccessibleObject& operator=(const AccessibleObject&) = delete;

  // IUnknown.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
    } else if (iid == __uuidof(IOleWindow)) {
      *object = static_cast<IOleWindow*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IOleWindow: no context help.
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

 protected:
  virtual ~AccessibleObject() = default;

 private:
  // Clients in other processes call through COM's proxies on this thread,
  // but an in-process client may hold the object on any thread.
  std::atomic<ULONG> references_{1};
};
