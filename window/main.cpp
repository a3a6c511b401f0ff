// Orvessa: a love forecast for a couple.

#include <windows.h>
#include <objbase.h>

#include "application.h"
#include "build_settings.h"
#include "error_guard.h"
#include "form1.h"
#include "horoscope_fetch.h"
#include "remembered_inputs.h"
#include "running_mark.h"

namespace {

// COM on the window's thread, for as long as the window lives: screen
// readers reach the window's accessible object through it.
struct ComOnThisThread {
  ComOnThisThread() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComOnThisThread() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
  HRESULT result;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const RunningMark runningMark;  // tells the installer that the program runs
  const ComOnThisThread com;
  TApplication Application(instance);
  Application.Initialize();
  Application.SetTitle("Orvessa");
  try {
    // The parts the window works with: the horoscope pages over HTTP and
    // the store of the remembered inputs, whose key is opened as the window
    // is made.
    HoroscopeFetch horoscopePages(HoroscopeBaseAddress);
    const RememberedInputs rememberedInputs;
    TForm1 Form1(instance, Application.Handle(), horoscopePages, rememberedInputs);
    Application.Run(Form1);
  } catch (...) {
    // Only the window's own creation can fail here; every handler is guarded.
    ShowCurrentException(Application.Handle());
    return 1;
  }
  return 0;
}
