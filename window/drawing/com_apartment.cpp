#include "drawing/com_apartment.h"

#include <objbase.h>

namespace {

thread_local ComApartment* g_apartmentOfThread = nullptr;

}  // namespace

ComApartment::ComApartment() : outer_(g_apartmentOfThread) {
  // No OLE 1 DDE: the program has no use for it, and the shell recommends
  // leaving it out for ShellExecute.
  started_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  if (started_) g_apartmentOfThread = this;
}

ComApartment::~ComApartment() {
  if (!started_) return;
  imagingFactory_.Reset();
  g_apartmentOfThread = outer_;
  CoUninitialize();
}

IWICImagingFactory* ComApartment::ImagingFactoryOfThisThread() {
  ComApartment* apartment = g_apartmentOfThread;
  if (!apartment) return nullptr;
  if (!apartment->imagingFactory_ &&
      FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&apartment->imagingFactory_)))) {
    return nullptr;
  }
  return apartment->imagingFactory_.Get();
}
