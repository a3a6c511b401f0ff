#pragma once
// COM on the window's thread, apartment-threaded, until after its event
// loop has ended. The shell's ShellExecuteW (the home page link) needs it,
// and the pictures are decoded by the imaging component, whose one factory
// the apartment keeps while it lasts instead of COM and a factory being
// started and ended for every picture.

#include <wincodec.h>
#include <wrl/client.h>

class ComApartment {
 public:
  // When COM starts on the thread: at once, or at its first use here (the
  // first picture decoded, or StartOnThisThread), so that the program's
  // window, which needs COM only for pictures at other DPIs than 96, can
  // come up without waiting for COM's libraries to load.
  enum class Start { Now, AtFirstUse };
  explicit ComApartment(Start start = Start::Now);
  // Releases the kept factory, then ends COM on the thread if it started it.
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // The imaging factory of the calling thread's apartment, made at the
  // first call; null on a thread without a ComApartment, or when COM or the
  // imaging component is not there.
  static IWICImagingFactory* ImagingFactoryOfThisThread();
  // Starts COM in the calling thread's apartment, if it has one and COM has
  // not started there yet.
  static void StartOnThisThread();

 private:
  // Starts COM unless it was tried before; whether it runs.
  bool StartCom();

  bool tried_ = false;
  bool started_ = false;
  ComApartment* outer_;  // an apartment object made before on the same thread
  Microsoft::WRL::ComPtr<IWICImagingFactory> imagingFactory_;
};
