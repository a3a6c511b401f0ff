#pragma once
// The window's two kinds of input: a name field (EDIT) and a birth-date
// picker (SysDateTimePick32). Their texts are Windows-1251 at this edge.

#include <windows.h>

#include <string>

#include "birth_date.h"

class TEdit {
 public:
  // The user can type at most this many characters; pasted text is cut to it.
  static constexpr int kMaxTypedLength = 12;

  TEdit() = default;
  // A field made already, known by its window.
  explicit TEdit(HWND field) : handle_(field) {}
  void Create(HWND parent, int id, const RECT& bounds, HFONT font);
  HWND Handle() const { return handle_; }
  // The font stays the caller's; the field draws with it until given another.
  void SetFont(HFONT font) const;

  std::string Text() const;
  // Sets any length: the limit holds for typing only.
  void SetText(const std::string& text);

 private:
  HWND handle_ = nullptr;
};

class TDateTimePicker {
 public:
  TDateTimePicker() = default;
  // A picker made already, known by its window.
  explicit TDateTimePicker(HWND picker) : handle_(picker) {}
  void Create(HWND parent, int id, const RECT& bounds, HFONT font, BirthDate initial);
  HWND Handle() const { return handle_; }
  // The font of the picker and of its drop-down calendar; it stays the
  // caller's, and both draw with it until given another.
  void SetFont(HFONT font) const;

  // The date shown; the picker's time of day plays no part.
  BirthDate Date() const;
  // Throws std::out_of_range for a date the picker cannot show (see Accepts).
  void SetDate(BirthDate date);
  // Whether the picker can show the date: the Gregorian calendar's range of
  // the system's month calendar, 14.09.1752 to 31.12.9999. Outside it the
  // picker silently keeps its old date, so callers check first.
  static bool Accepts(BirthDate date);

 private:
  HWND handle_ = nullptr;
};
