// Orvessa: a love forecast for a couple.

#include <windows.h>

#include "program/application.h"
#include "drawing/com_apartment.h"
#include "runtime/error_guard.h"
#include "program/fetched_pages.h"
#include "fixed_texts.h"
#include "main_window/form1.h"
#include "program/horoscope_address.h"
#include "main_window/remembered_inputs.h"
#include "program/running_mark.h"
#include "runtime/startup_marks.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  MarkStartupPhase("WinMain");
  const RunningMark runningMark;  // tells the installer that the program runs
  // COM for the window's thread, until after the event loop: the link's
  // shell call, the pictures' imaging factory and the screen readers that
  // reach the window's accessible object rely on it. It starts as soon as
  // the window has shown complete (TForm1::Show), or before, when the window
  // is made for another DPI than 96, at the first picture it decodes: the
  // loading of COM's libraries need not hold up the window.
  const ComApartment com(ComApartment::Start::AtFirstUse);
  TApplication Application(instance);
  try {
    Application.Initialize();
    Application.SetTitle(FixedTexts::kApplicationTitle);
    // The parts the window works with: the horoscope pages over HTTP and
    // the store of the remembered inputs, whose key is opened as the window
    // is made.
    FetchedPages horoscopePages(ProgramHoroscopeAddress());
    const RememberedInputs rememberedInputs;
    MarkStartupPhase("application window, HTTP client, registry key");
    TForm1 Form1(instance, Application.Handle(), horoscopePages, rememberedInputs);
    Application.Run(Form1);
  } catch (...) {
    // What can fail here is the making of a window or control (every handler
    // is guarded): the program never runs with one of them missing.
    ShowCurrentException(Application.Handle());
    return 1;
  }
  return 0;
}
