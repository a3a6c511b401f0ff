#pragma once
// What a screen reader finds in Form1. Most of the window is painted, so the
// system knows nothing of it; the window answers WM_GETOBJECT for its client
// area with an Active Accessibility object of its own, whose children, in
// reading order (top to bottom, left to right), are:
//   the title, the subtitle and the version line (static text);
//   the user's caption, the user's name field and birth-date picker, the
//   partner's caption, the partner's name field and birth-date picker (the
//   captions static text, the inputs the system's objects of those child
//   windows, named by the form);
//   the forecast button (push button, default action "Нажать");
//   the horoscope text, the pair line and the verdict (static text named
//   by what they show, invisible while hidden);
//   the home-page link (link, its address as value, default action
//   "Перейти").
// The window tells listening clients when a painted text changes, when an
// item is shown or hidden, and when a forecast has ended.
//
// The object lives as long as any client holds it. It knows the window
// only until the window is destroyed; from then on every call answers
// RPC_E_DISCONNECTED. The window holds one reference, the object none to
// the window, so there is no cycle.

#include <windows.h>

class TForm1;
class TLabel;
class Form1Accessible;

class Form1Accessibility {
 public:
  explicit Form1Accessibility(TForm1& form) : form_(form) {}
  ~Form1Accessibility() { WindowDestroyed(); }
  Form1Accessibility(const Form1Accessibility&) = delete;
  Form1Accessibility& operator=(const Form1Accessibility&) = delete;

  // Gives the four inputs their accessible names; once they exist.
  void NameInputs();

  // The answer to WM_GETOBJECT: the window's object for OBJID_CLIENT, 0 for
  // any other object (the system's default answer then stands).
  LRESULT AnswerGetObject(WPARAM flags, LPARAM objectId);

  // A client's default action is posted to the window so that the client's
  // call returns at once; true when `message` is one, which has then run.
  bool RunPostedAction(UINT message, WPARAM childId);

  // The window's painted texts changed or were shown or hidden.
  void TextChanged(const TLabel& label);
  void VisibilityChanged(const TLabel& label);

  // Lives for one forecast run; at its end, however it ends, the
  // information label asks screen readers to read it and the results
  // again when the run changed them (a failure does too; a run stopped
  // at the missing names changes nothing, and its message box is read).
  class ForecastAnnouncement {
   public:
    explicit ForecastAnnouncement(Form1Accessibility& accessibility);
    ~ForecastAnnouncement();
    ForecastAnnouncement(const ForecastAnnouncement&) = delete;
    ForecastAnnouncement& operator=(const ForecastAnnouncement&) = delete;

   private:
    Form1Accessibility& accessibility_;
  };

  // The window is gone: the object no longer knows it.
  void WindowDestroyed();

 private:
  TForm1& form_;
  Form1Accessible* object_ = nullptr;  // made at the first WM_GETOBJECT
  bool destroyed_ = false;
  bool forecastTextsChanged_ = false;
};
