#include "drawing/com_apartment.h"

#include <objbase.h>

namespace {

thread_local ComApartment* g_apartmentOfThread = nullptr;

}  // namespace

ComApartment::ComApartment(Start start) : outer_(g_apartmentOfThread) {
  g_apartmentOfThread = this;
  if (start == Start::Now) StartCom();
}

ComApartment::~ComApartment() {
  imagingFactory_.Reset();
  g_apartmentOfThread = outer_;
  if (started_) CoUninitialize();
}

bool ComApartment::StartCom() {
  if (!tried_) {
    tried_ = true;
    // No OLE 1 DDE: the program has no use for it, and the shell recommends
    // leaving it out for ShellExecute.
    started_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  }
  return started_;
}

void ComApartment::StartOnThisThread() {
  if (ComApartment* apartment = g_apartmentOfThread) apartment->StartCom();
}

IWICImagingFactory* ComApartment::ImagingFactoryOfThisThread() {
  ComApartment* apartment = g_apartmentOfThread;
  // Where COM does not run in it, the caller starts COM for itself.
  if (!apartment || !apartment->StartCom()) return nullptr;
  if (!apartment->imagingFactory_ &&
      FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&apartment->imagingFactory_)))) {
    return nullptr;
  }
  return apartment->imagingFactory_.Get();
}
