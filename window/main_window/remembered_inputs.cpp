#include "main_window/remembered_inputs.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "drawing/text_1251.h"

namespace {

constexpr const wchar_t* kProgramKey = L"Software\\Veltamir";
constexpr const wchar_t* kSection = L"ZLuna";
constexpr const char* kSectionName = "ZLuna";

// The section subkey, open for one read or one write and closed right after.
// A read takes what it can get: in a locked-down profile that may be read
// access alone.
enum class SectionUse { Write, Read };

class OpenSection {
 public:
  OpenSection(HKEY programKey, SectionUse use) {
    LONG result = RegOpenKeyExW(programKey, kSection, 0, KEY_ALL_ACCESS, &key_);
    if (result == ERROR_ACCESS_DENIED && use == SectionUse::Read) {
      result = RegOpenKeyExW(programKey, kSection, 0, KEY_READ, &key_);
    }
    if (result != ERROR_SUCCESS) key_ = nullptr;
  }
  ~OpenSection() {
    if (key_) RegCloseKey(key_);
  }
  OpenSection(const OpenSection&) = delete;
  OpenSection& operator=(const OpenSection&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The value's type and raw data; false when it does not exist or cannot be read.
bool QueryValue(HKEY section, const std::wstring& name, DWORD& type, std::vector<BYTE>& data) {
  DWORD size = 0;
  LONG result = RegQueryValueExW(section, name.c_str(), nullptr, &type, nullptr, &size);
  // The value may grow between asking for its size and reading it. The
  // buffer is never empty, so the call always reads rather than measures.
  while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
    data.assign(size + sizeof(wchar_t), 0);
    size = static_cast<DWORD>(data.size());
    result = RegQueryValueExW(section, name.c_str(), nullptr, &type, data.data(), &size);
    if (result == ERROR_SUCCESS) {
      data.resize(size);
      return true;
    }
  }
  return false;
}

// The UTF-16 text of string data up to its first zero; data written by
// others may lack the zero or end in half a character.
std::wstring StringData(const std::vector<BYTE>& data) {
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
  const auto zero = text.find(L'\0');
  if (zero != std::wstring::npos) text.resize(zero);
  return text;
}

}  // namespace

RememberedInputs::RememberedInputs() {
  const LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_ALL_ACCESS, nullptr, &key_, nullptr);
  if (result == ERROR_SUCCESS) return;
  key_ = nullptr;
  // A key the user may read but not write (a locked-down profile): the
  // stored inputs still load, and storing them fails at the close and says so.
  if (result == ERROR_ACCESS_DENIED &&
      RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key_) != ERROR_SUCCESS)
    key_ = nullptr;
}

RememberedInputs::~RememberedInputs() {
  if (key_) RegCloseKey(key_);
}

std::string RememberedInputs::ReadText(const std::string& valueName, const std::string& defaultText) const {
  if (!key_) return defaultText;
  const OpenSection section(key_, SectionUse::Read);
  if (!section.get()) return defaultText;

  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  if (!QueryValue(section.get(), WideFrom1251(valueName), type, data)) return defaultText;
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw std::runtime_error("Invalid data type for '" + valueName + "'");
  return Text1251From(StringData(data));
}

void RememberedInputs::WriteText(const std::string& valueName, const std::string& text) const {
  // Without the program's key there is nowhere to write, and a box at every
  // close would tell the user nothing that they could change.
  if (!key_) return;

  HKEY created = nullptr;
  if (RegCreateKeyExW(key_, kSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &created,
                      nullptr) != ERROR_SUCCESS)
    throw std::runtime_error(std::string("Failed to create key ") + kSectionName);
  RegCloseKey(created);

  // Made a moment ago yet not to be opened: this one value is left out.
  const OpenSection section(key_, SectionUse::Write);
  if (!section.get()) return;

  const std::wstring data = WideFrom1251(text);
  const DWORD size = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));  // with the closing zero
  const auto* bytes = reinterpret_cast<const BYTE*>(data.c_str());
  if (RegSetValueExW(section.get(), WideFrom1251(valueName).c_str(), 0, REG_SZ, bytes, size) != ERROR_SUCCESS)
    throw std::runtime_error("Failed to set data for '" + valueName + "'");
}
