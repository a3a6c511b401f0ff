#pragma once
// The store of the four inputs that the window remembers from one run to the
// next: string values in HKEY_CURRENT_USER\Software\Veltamir, subkey "ZLuna".
//
// Texts and value names are Windows-1251, as everywhere in the program; they
// become UTF-16 only at the registry calls, so a Russian Windows holds what
// an ANSI program would have written and any other Windows holds the names
// correctly.

#include <windows.h>

#include <string>

class RememberedInputs {
 public:
  // Opens the program's key with full access, creating it when missing, and
  // keeps it open for the object's life. A key that the user may only read
  // is opened for reading: reads work, writes fail. A key that can be
  // neither opened nor created is no error: reads then give their defaults
  // and writes do nothing, so the window still starts and closes quietly.
  RememberedInputs();
  ~RememberedInputs();
  RememberedInputs(const RememberedInputs&) = delete;
  RememberedInputs& operator=(const RememberedInputs&) = delete;

  // The text of a string value (REG_SZ or REG_EXPAND_SZ, never expanded) up
  // to its first zero character; defaultText when the subkey or the value
  // is missing. Any other type raises std::runtime_error
  // "Invalid data type for '<valueName>'".
  std::string ReadText(const std::string& valueName, const std::string& defaultText) const;

  // Sets a REG_SZ value, creating the subkey when missing. Raises
  // std::runtime_error "Failed to create key ZLuna" when the subkey cannot be
  // created and "Failed to set data for '<valueName>'" when the value cannot
  // be set; a subkey that was created but cannot be opened skips the value.
  void WriteText(const std::string& valueName, const std::string& text) const;

 private:
  HKEY key_ = nullptr;
};
