#pragma once
// What is on a window's screen, as the window gives it out to whoever reads
// it (screen readers through the accessibility object, and the tests): one
// entry for each element, painted item or input control, with what a
// reader needs and nothing of how the window is made. The window writes
// the table anew at every change of a text, of what shows, and of its
// scale; readers only read it.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

enum class ElementKind {
  Text,     // a painted text
  Button,   // the round forecast button: its ring, its face and its click area
  Link,     // the home page link
  Input,    // an input control, a child window of its own
  Picture,  // a painted picture: no text, nothing to work
  Shape,    // a painted frame: no text, nothing to work
};

struct ScreenElement {
  ElementKind kind;
  // Windows-1251. A painted text's name is its text as written ("&" marks
  // included); the button's its hint; an input's the name screen readers
  // give it; a picture or a shape has none.
  std::string name;
  // Windows-1251: what the element does, in a word; only the button has one.
  std::string description;
  // Windows-1251: where the element leads; only the link has one, its address.
  std::string value;
  RECT bounds;  // in client coordinates, at the window's DPI
  bool shows;
  // What working the element does (a click on the button or the link),
  // each error shown in the error box; empty where nothing is to be done.
  std::function<void()> action;
  HWND control = nullptr;  // an input's own window
};

struct ScreenTable {
  HWND window = nullptr;  // the window whose client area the bounds are in
  std::vector<ScreenElement> elements;
};
