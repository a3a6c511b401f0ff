// Orvessa: a love forecast for a couple.

#include <windows.h>

#include "application.h"
#include "build_settings.h"
#include "error_guard.h"
#include "form1.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  TApplication Application(instance);
  Application.Initialize();
  Application.SetTitle("Orvessa");
  try {
    TForm1 Form1(instance, Application.Handle(), HoroscopeBaseAddress);
    Application.Run(Form1);
  } catch (...) {
    // Only the window's own creation can fail here; every handler is guarded.
    ShowCurrentException(Application.Handle());
    return 1;
  }
  return 0;
}
