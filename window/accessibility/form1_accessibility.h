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
//   the info text, the pair line and the verdict (static text named
//   by what they show, invisible while hidden);
//   the home-page link (link, its address as value, default action
//   "Перейти").
// The window tells listening clients when a painted text changes, when an
// item is shown or hidden, and when a forecast has ended.
//
// The object lives as long as any client holds it. It reads the window's
// table of what is on its screen (controls/screen_table.h) only until
// the window is destroyed; from then on every call answers
// RPC_E_DISCONNECTED. The window holds one reference, the object none to
// the window, so there is no cycle.

#include <windows.h>

#include <cstddef>
#include <vector>

#include "controls/screen_table.h"

class Form1Accessible;

class Form1Accessibility {
 public:
  // Reads the window through `screen` alone, which the window keeps
  // written while it lives.
  explicit Form1Accessibility(const ScreenTable& screen) : screen_(screen) {}
  ~Form1Accessibility() { WindowDestroyed(); }
  Form1Accessibility(const Form1Accessibility&) = delete;
  Form1Accessibility& operator=(const Form1Accessibility&) = delete;

  // Takes the window's children from the table and gives the inputs their
  // accessible names; once the controls exist and the table is written.
  void NameInputs();

  // The answer to WM_GETOBJECT: the window's object for OBJID_CLIENT, 0 for
  // any other object (the system's default answer then stands).
  LRESULT AnswerGetObject(WPARAM flags, LPARAM objectId);

  // A client's default action is posted to the window so that the client's
  // call returns at once; true when `message` is one, which has then run.
  bool RunPostedAction(UINT message, WPARAM childId);

  // The painted text at a place in the table changed, or was shown or hidden.
  void TextChanged(std::size_t place);
  void VisibilityChanged(std::size_t place);

  // Lives for one forecast run; at its end, however it ends, the text at
  // `announced` (the info text) asks screen readers to read it and the
  // results again when the run changed a text (a failure does too; a run
  // stopped at the missing names changes nothing, and its message box is
  // read).
  class ForecastAnnouncement {
   public:
    ForecastAnnouncement(Form1Accessibility& accessibility, std::size_t announced);
    ~ForecastAnnouncement();
    ForecastAnnouncement(const ForecastAnnouncement&) = delete;
    ForecastAnnouncement& operator=(const ForecastAnnouncement&) = delete;

   private:
    Form1Accessibility& accessibility_;
    std::size_t announced_;
  };

  // The window is gone: the object no longer knows it.
  void WindowDestroyed();

  // The window's children, in reading order: the places in the screen's
  // table of what a user reads or works (no pictures, no frames). A
  // child's id is its place here plus 1.
  const std::vector<std::size_t>& Children() const { return children_; }
  const ScreenTable& Screen() const { return screen_; }

 private:
  LONG ChildIdOf(std::size_t place) const;
  void Notify(DWORD event, std::size_t place) const;

  const ScreenTable& screen_;
  std::vector<std::size_t> children_;  // made once the table is first written
  Form1Accessible* object_ = nullptr;  // made at the first WM_GETOBJECT
  bool destroyed_ = false;
  bool forecastTextsChanged_ = false;
};
