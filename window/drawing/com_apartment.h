#pragma once
// COM on the window's thread, apartment-threaded, from before the window is
// made until after its event loop has ended. The shell's ShellExecuteW (the
// home page link) needs it, and the pictures are decoded by the imaging
// component, whose one factory the apartment keeps while it lasts instead of
// COM and a factory being started and ended for every picture.

#include <wincodec.h>
#include <wrl/client.h>

class ComApartment {
 public:
  ComApartment();
  // Releases the kept factory, then ends COM on the thread.
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // The imaging factory of the calling thread's apartment, made at the
  // first call; null on a thread without a ComApartment, or when COM or the
  // imaging component is not there.
  static IWICImagingFactory* ImagingFactoryOfThisThread();

 private:
  bool started_ = false;
  ComApartment* outer_;  // an apartment object made before on the same thread
  Microsoft::WRL::ComPtr<IWICImagingFactory> imagingFactory_;
};
