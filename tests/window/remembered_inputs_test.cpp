// The remembered inputs against Wine's real registry in the test prefix:
// values are planted and read back with the wide Win32 functions, so these
// tests see exactly what another program (or regedit) would see.

#include "main_window/remembered_inputs.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <sddl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "birth_date.h"
#include "main_window/form1.h"
#include "form_test_support.h"
#include "drawing/text_1251.h"

namespace {

constexpr const wchar_t* kProgramKey = L"Software\\Veltamir";
constexpr const wchar_t* kSectionKey = L"Software\\Veltamir\\ZLuna";

// ---- registry helpers -----------------------------------------------------

bool KeyExists(const wchar_t* path) {
  HKEY key = nullptr;
  // Any failure counts as missing, not just an absent key. The open follows registry links, so the
  // link that BlockProgramKey plants, pointing nowhere, reads as no key at all.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

struct KeyCounts {
  DWORD subkeys = 0;
  DWORD values = 0;
};

// A missing key is reported as a test failure as well as returning zeros, so a test that expects 0
// subkeys and 0 values cannot pass merely because the key is not there.
KeyCounts CountsOf(const wchar_t* path) {
  KeyCounts counts;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    ADD_FAILURE() << "key missing";
    return counts;
  }
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &counts.subkeys, nullptr, nullptr, &counts.values, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return counts;
}

// Removes the program's key whatever it is: a plain key with its subtree or
// the registry link that BlockProgramKey leaves behind.
void ForgetProgramKey() {
  HKEY key = nullptr;
  // REG_OPTION_OPEN_LINK opens the link itself. Without it the open would go on to the link's
  // missing target, fail, and leave the link in place for the next test. When there is no key the
  // function returns quietly, as there is nothing to remove.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS | DELETE, &key) !=
      ERROR_SUCCESS)
    return;
  // With a null subkey name this empties the key but leaves the key itself, which is why a second
  // deletion follows.
  RegDeleteTreeW(key, nullptr);
  using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);
  // NtDeleteKey works on the open handle rather than on a path, so a link is deleted itself and
  // not resolved to its target. It has to be looked up at run time in ntdll.dll.
  const auto ntDeleteKey =
      reinterpret_cast<NtDeleteKeyFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
  ASSERT_NE(ntDeleteKey, nullptr);
  EXPECT_EQ(ntDeleteKey(key), 0);
  RegCloseKey(key);
  ASSERT_FALSE(KeyExists(kProgramKey));
}

void PlantValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY section = nullptr;
  // A failed ASSERT leaves only this helper, not the test that called it: the test goes on and its
  // own checks then run without the planted value.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSectionKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &section, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(section, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(section);
}

// A string value as any program would write it: the text and its zero.
void PlantText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
  // The size is in bytes and counts the closing zero: "Иван" is (4 + 1) * 2 = 10 bytes.
  PlantValue(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Gives the type and the untouched bytes, so tests can check exactly what was written instead of
// what the store makes of it. Nothing is returned when the section or the value is missing, or
// when a query fails.
std::optional<RawValue> StoredValue(const wchar_t* name) {
  HKEY section = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSectionKey, 0, KEY_READ, &section) != ERROR_SUCCESS) return std::nullopt;
  RawValue value;
  DWORD size = 0;
  // The first query has no buffer and only yields the size; the second fills a vector of that
  // size. A value without data has size 0 and comes back as an empty vector, not as a missing
  // value.
  LONG result = RegQueryValueExW(section, name, nullptr, &value.type, nullptr, &size);
  if (result == ERROR_SUCCESS) {
    value.data.resize(size);
    result = RegQueryValueExW(section, name, nullptr, &value.type, value.data.data(), &size);
  }
  RegCloseKey(section);
  if (result != ERROR_SUCCESS) return std::nullopt;
  return value;
}

// The data a REG_SZ of this text must have: UTF-16 and one zero character.
std::vector<BYTE> StringBytes(const std::wstring& text) {
  const auto* first = reinterpret_cast<const BYTE*>(text.c_str());
  return {first, first + (text.size() + 1) * sizeof(wchar_t)};
}

// A program key that can be neither opened nor created: a registry link in
// its place that points into a tree that does not exist. Volatile, so even
// a crashed test leaves nothing behind after the wineserver stops.
void BlockProgramKey() {
  // REG_OPTION_CREATE_LINK makes the new key a link, which resolves to nothing useful until
  // SymbolicLinkValue below names its target.
  HKEY link = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr),
            ERROR_SUCCESS);
  const std::wstring target = L"\\Registry\\Machine\\OrvessaTestMissing\\Veltamir";
  // The target is a native registry path, and unlike an ordinary string value it is stored without
  // a closing zero: the size is size() * 2, not (size() + 1) * 2.
  EXPECT_EQ(RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                           static_cast<DWORD>(target.size() * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(link);
  ASSERT_FALSE(KeyExists(kProgramKey));
}

// A volatile program key: the registry refuses the non-volatile "ZLuna"
// under it, as it would under any key that lives only until the log-off.
void MakeVolatileProgramKey() {
  // The volatile key has to exist before the store or the window opens the program key. Opening
  // then finds it and succeeds, and the trouble shows only when the section is to be created under
  // it.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Sets who may do what with a key of the current user, written in the
// security descriptor language; false when the key cannot be reached.
bool SetKeyAccess(const wchar_t* path, const wchar_t* descriptor) {
  HKEY key = nullptr;
  // Only WRITE_DAC is asked for. The read-only descriptor below does not deny it, so the same
  // function that locks a key can also unlock it.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, WRITE_DAC, &key) != ERROR_SUCCESS) return false;
  PSECURITY_DESCRIPTOR security = nullptr;
  bool set = false;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor, SDDL_REVISION_1, &security, nullptr)) {
    set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, security) == ERROR_SUCCESS;
    // The conversion allocates the descriptor, and the caller has to free it with LocalFree
    // whether or not setting it worked.
    LocalFree(security);
  }
  RegCloseKey(key);
  return set;
}

// A locked-down profile: everyone may read the key, nobody may set a value
// in it or make a subkey under it.
constexpr const wchar_t* kReadOnly = L"D:(D;;0x6;;;WD)(A;;KA;;;WD)";
// Undoes kReadOnly. There the deny entry stands before the allow entry, because entries are
// checked in order and a grant met first would win; its mask 0x6 is KEY_SET_VALUE (0x2) with
// KEY_CREATE_SUB_KEY (0x4).
constexpr const wchar_t* kFullAccess = L"D:(A;;KA;;;WD)";

// The results are ignored on purpose: in many tests one or both keys do not exist, and then there
// is nothing to unlock.
void UnlockKeys() {
  SetKeyAccess(kSectionKey, kFullAccess);
  SetKeyAccess(kProgramKey, kFullAccess);
}

// The error text that the call raised, or nothing.
std::optional<std::string> ErrorOf(const std::function<void()>& call) {
  // Tells "no error" (nullopt) apart from an error with an empty text. Only exceptions derived
  // from std::exception are caught; others pass through to the test framework.
  try {
    call();
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

class RememberedInputsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Unlocking has to come first. ForgetProgramKey opens the key with full access, and on a key
    // still locked by kReadOnly that open is denied, so it would return quietly and leave the old
    // values there. Cleaning before each test as well as after it copes with a run that was broken
    // off.
    UnlockKeys();
    ForgetProgramKey();
  }
  void TearDown() override {
    UnlockKeys();
    ForgetProgramKey();
  }
};

// ---- the store alone ------------------------------------------------------

TEST_F(RememberedInputsTest, OpeningCreatesTheEmptyProgramKeyAndNoSection) {
  const RememberedInputs store;
  ASSERT_TRUE(KeyExists(kProgramKey));
  const KeyCounts counts = CountsOf(kProgramKey);
  EXPECT_EQ(counts.subkeys, 0u);
  EXPECT_EQ(counts.values, 0u);
}

TEST_F(RememberedInputsTest, OpeningKeepsWhatIsStored) {
  PlantText(L"Имя1", L"Иван");
  const RememberedInputs store;
  EXPECT_EQ(store.ReadText("Имя1", ""), "Иван");
  // Still one value: opening neither removed the planted name nor added defaults beside it.
  EXPECT_EQ(CountsOf(kSectionKey).values, 1u);
}

TEST_F(RememberedInputsTest, WithoutTheSectionEveryReadGivesItsDefault) {
  const RememberedInputs store;
  EXPECT_EQ(store.ReadText("Имя1", ""), "");
  EXPECT_EQ(store.ReadText("Дата1", "21.06.1980"), "21.06.1980");
  EXPECT_FALSE(KeyExists(kSectionKey)) << "reading must not create the section";
}

TEST_F(RememberedInputsTest, AMissingValueInTheSectionGivesItsDefault) {
  PlantText(L"Имя1", L"Иван");
  const RememberedInputs store;
  EXPECT_EQ(store.ReadText("Дата2", "31.08.1982"), "31.08.1982");
  EXPECT_EQ(store.ReadText("Имя2", "нет"), "нет");
}

// What one stored value reads as, planted as raw bytes of a given type.
struct ReadCase {
  const char* label;
  DWORD type;
  std::vector<BYTE> data;
  std::string expectedText;   // when no error
  std::string expectedError;  // empty when the read succeeds
};

// Like StringBytes, but the closing zero can be left out: L"Иван" gives 10 bytes with it and 8
// without. Reading one character past size() is allowed here, since a std::wstring keeps a zero
// there.
std::vector<BYTE> Bytes(const std::wstring& text, bool withZero) {
  const auto* first = reinterpret_cast<const BYTE*>(text.data());
  return {first, first + (text.size() + (withZero ? 1 : 0)) * sizeof(wchar_t)};
}

// Found by the test framework through the argument's type; failure messages then show the label
// instead of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label; }

class ReadTextCases : public RememberedInputsTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTextCases, ReadsTheValueAsTheProgramWouldShowIt) {
  const ReadCase& c = GetParam();
  PlantValue(L"Имя1", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
  const RememberedInputs store;
  // The start text and the default passed below both differ from every expected text in the cases.
  // A read that raises an error, or that wrongly falls back to its default, therefore cannot look
  // like a good one.
  std::string text = "untouched";
  const auto error = ErrorOf([&] { text = store.ReadText("Имя1", "по умолчанию"); });
  if (c.expectedError.empty()) {
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(text, c.expectedText);
  } else {
    EXPECT_EQ(error, c.expectedError);
  }
}

const DWORD kNumber = 42;
// The number seen as bytes, so that the REG_DWORD case can be written as a pair of pointers that
// copies its four bytes into the vector.
const BYTE* const kNumberBytes = reinterpret_cast<const BYTE*>(&kNumber);

// Some cases need their bytes worked out. 0x18 0x04 is little-endian U+0418, "И", and the odd
// third byte after it is dropped. The text with a zero inside is built with its length, 5, because
// a plain literal would end at the zero. The binary case holds the very bytes of a proper "И"
// string, so it is refused for its type and not for its content.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, ReadTextCases,
    testing::Values(
        ReadCase{"CyrillicName", REG_SZ, Bytes(L"Иван", true), "Иван", ""},
        ReadCase{"BlanksKept", REG_SZ, Bytes(L" Мария ", true), " Мария ", ""},
        ReadCase{"TwentyCharacters", REG_SZ, Bytes(L"Александра-Виктория1", true), "Александра-Виктория1", ""},
        ReadCase{"EmptyWithZero", REG_SZ, Bytes(L"", true), "", ""},
        ReadCase{"EmptyWithoutAnyData", REG_SZ, {}, "", ""},
        ReadCase{"WithoutClosingZero", REG_SZ, Bytes(L"Иван", false), "Иван", ""},
        ReadCase{"UpToTheFirstZero", REG_SZ, Bytes(std::wstring(L"Ив\0ан", 5), true), "Ив", ""},
        ReadCase{"HalfACharacterAtTheEnd", REG_SZ, {0x18, 0x04, 0x32}, "И", ""},
        ReadCase{"ExpandableTakenLiterally", REG_EXPAND_SZ, Bytes(L"%PATH%", true), "%PATH%", ""},
        ReadCase{"LetterOutside1251", REG_SZ, Bytes(L"Ли\u4e2d", true), "Ли?", ""},
        ReadCase{"Number", REG_DWORD, {kNumberBytes, kNumberBytes + sizeof kNumber}, "", "Invalid data type for 'Имя1'"},
        ReadCase{"Binary", REG_BINARY, {0x18, 0x04, 0, 0}, "", "Invalid data type for 'Имя1'"},
        ReadCase{"MultiString", REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0}, "", "Invalid data type for 'Имя1'"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

TEST_F(RememberedInputsTest, WritingCreatesTheSectionAndAStringWithItsZero) {
  const RememberedInputs store;
  store.WriteText("Имя1", "Иван");
  const auto value = StoredValue(L"Имя1");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value->data, StringBytes(L"Иван"));
  // Four letters and the zero, two bytes each: 5 * 2 = 10.
  EXPECT_EQ(value->data.size(), 10u);
  EXPECT_EQ(CountsOf(kSectionKey).values, 1u);
}

TEST_F(RememberedInputsTest, WritingAnEmptyTextStoresJustTheZero) {
  const RememberedInputs store;
  store.WriteText("Имя2", "");
  const auto value = StoredValue(L"Имя2");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  // That is two bytes, not none: an empty text is stored as a value, so the next start can tell it
  // from a name that was never stored.
  EXPECT_EQ(value->data, StringBytes(L""));
}

TEST_F(RememberedInputsTest, WritingReplacesAValueOfAnotherType) {
  PlantValue(L"Имя1", REG_DWORD, &kNumber, sizeof kNumber);
  const RememberedInputs store;
  store.WriteText("Имя1", "Пётр");
  const auto value = StoredValue(L"Имя1");
  ASSERT_TRUE(value);
  // The type has to change along with the data. Were the value still a REG_DWORD, the next read
  // would raise the invalid data type error.
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value->data, StringBytes(L"Пётр"));
}

TEST_F(RememberedInputsTest, WrittenTextsComeBackInALaterRun) {
  for (const char* text : {"Иван", " Мария ", "Александра-Виктория1", "", "03.09.1987"}) {
    {
      // The inner block ends the first store before the second opens, so the text can only come
      // back from the registry. The empty text matters here: it must be returned as it is and not
      // be replaced by the default.
      const RememberedInputs store;
      store.WriteText("Имя2", text);
    }
    const RememberedInputs nextRun;
    EXPECT_EQ(nextRun.ReadText("Имя2", "по умолчанию"), text);
  }
}

TEST_F(RememberedInputsTest, ASectionThatCannotBeCreatedIsAnError) {
  MakeVolatileProgramKey();
  const RememberedInputs store;
  // The key is open: only the section fails.
  EXPECT_EQ(ErrorOf([&] { store.WriteText("Имя1", "Иван"); }), "Failed to create key ZLuna");
  EXPECT_FALSE(KeyExists(kSectionKey));
}

TEST_F(RememberedInputsTest, AProgramKeyDeletedWhileOpenCannotTakeTheSection) {
  const RememberedInputs store;
  // The store still holds its handle, but the key behind it is gone. Writing must fail instead of
  // quietly making the program key anew, which the last check confirms.
  ForgetProgramKey();
  EXPECT_EQ(ErrorOf([&] { store.WriteText("Дата1", "15.05.1985"); }), "Failed to create key ZLuna");
  EXPECT_FALSE(KeyExists(kProgramKey));
}

TEST_F(RememberedInputsTest, ABlockedProgramKeyGivesDefaultsAndStoresNothing) {
  BlockProgramKey();
  const RememberedInputs store;
  EXPECT_EQ(store.ReadText("Дата2", "31.08.1982"), "31.08.1982");
  // A program key that could not be opened and a section that cannot be created are handled
  // differently. Without the program key a write is dropped in silence, while with the key open a
  // failed section raises an error, as in the two tests above.
  EXPECT_EQ(ErrorOf([&] { store.WriteText("Имя1", "Иван"); }), std::nullopt);
  EXPECT_FALSE(KeyExists(kProgramKey));
}

// ---- the window's creation, close and end of session ----------------------

// The four inputs as the user sees them: the fields' texts and the dates
// that the pickers show (their own text, in the Russian short date form).
struct Inputs {
  // The order is both names, then both dates. Inputs are built by position throughout, and
  // StoredInputs fills them from Имя1, Имя2, Дата1 and Дата2 in that order, so moving a field here
  // would silently mix up the expectations.
  std::string userName;
  std::string partnerName;
  std::string userDate;
  std::string partnerDate;
  bool operator==(const Inputs&) const = default;
};

void PrintTo(const Inputs& inputs, std::ostream* out) {
  *out << "{" << inputs.userName << ", " << inputs.partnerName << ", " << inputs.userDate << ", "
       << inputs.partnerDate << "}";
}

// The buffer has one character more than the text for the zero that GetWindowTextW writes, and the
// second resize cuts it to the count really copied. The result is in code page 1251, so the narrow
// literals it is compared with have to be in 1251 too.
std::string ShownText(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
  return Text1251From(text);
}

// The picker's own date, asked of the control itself.
std::string PickedDate(HWND picker) {
  SYSTEMTIME time{};
  // A picker without a date does not answer GDT_VALID. The word "none" can never equal an expected
  // date, so the comparison fails visibly.
  if (SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID) return "none";
  char text[16];
  // Padded with zeros to the form in which dates are stored: 1 January 2000 becomes "01.01.2000".
  std::snprintf(text, sizeof text, "%02u.%02u.%04u", time.wDay, time.wMonth, time.wYear);
  return text;
}

// Reads each date in two ways, as the picker's value and as its visible text. The value is what
// gets returned; a text that differs from it is reported as a failure without ending the test.
Inputs ShownInputs(const TForm1& form) {
  const Inputs inputs{ShownText(ControlOf(form, Form1Element::UserNameField)), ShownText(ControlOf(form, Form1Element::PartnerNameField)),
                      PickedDate(ControlOf(form, Form1Element::UserBirthDatePicker)), PickedDate(ControlOf(form, Form1Element::PartnerBirthDatePicker))};
  // What the picker shows must be the date it holds.
  EXPECT_EQ(ShownText(ControlOf(form, Form1Element::UserBirthDatePicker)), inputs.userDate);
  EXPECT_EQ(ShownText(ControlOf(form, Form1Element::PartnerBirthDatePicker)), inputs.partnerDate);
  return inputs;
}

// What an untouched window shows. The first-start test also expects these values in the registry
// after the close, since defaults are stored like typed inputs.
const Inputs kStartingInputs{"", "", "21.06.1980", "31.08.1982"};

// value() throws when the text does not parse, so a mistyped date in a test shows up as an
// exception and not as some other date.
BirthDate DateOf(const char* text) { return ParseBirthDateText(text).value(); }

// The user closes the window with its close box.
void CloseByUser(TForm1& form) {
  // The handle is fetched before the close because the check afterwards needs it, when the form
  // may no longer have one to give.
  const HWND window = form.Handle();
  ASSERT_TRUE(IsWindow(window));
  // SendMessageW returns only after the window has dealt with the command, so whether the window
  // is gone can be checked right after it.
  SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(window)) << "the window must close";
}

// Windows ends the session (log-off) while the window is open.
void EndSession(TForm1& form) {
  // A session ends in two steps: the window is asked, and has to agree with a nonzero answer, and
  // then WM_ENDSESSION with TRUE says that the end is really coming. Unlike CloseByUser this does
  // not expect the window to be gone afterwards.
  EXPECT_TRUE(SendMessageW(form.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
  SendMessageW(form.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
}

// Sets the contents directly instead of pressing keys. The limit on typed characters therefore
// does not apply, and a name of twenty characters gets in whole.
void TypeInputs(TForm1& form, const Inputs& inputs) {
  FieldOf(form, Form1Element::UserNameField).SetText(inputs.userName);
  FieldOf(form, Form1Element::PartnerNameField).SetText(inputs.partnerName);
  PickerOf(form, Form1Element::UserBirthDatePicker).SetDate(DateOf(inputs.userDate.c_str()));
  PickerOf(form, Form1Element::PartnerBirthDatePicker).SetDate(DateOf(inputs.partnerDate.c_str()));
}

// The four stored values, each as a REG_SZ text, or "<missing>" / "<type N>".
Inputs StoredInputs() {
  // Each way a value can be wrong gives its own text in angle brackets, so a failed comparison of
  // the four inputs also says what was found in the registry.
  auto text = [](const wchar_t* name) -> std::string {
    const auto value = StoredValue(name);
    if (!value) return "<missing>";
    if (value->type != REG_SZ) return "<type " + std::to_string(value->type) + ">";
    // Exactly the text and one zero, nothing more.
    std::wstring wide(value->data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(wide.data(), value->data.data(), wide.size() * sizeof(wchar_t));
    // The character count above is rounded down, so with 5 bytes only 2 characters are copied and
    // the remainder test catches the odd byte. The test for empty has to stand first, because
    // back() may not be called on an empty string.
    if (wide.empty() || wide.back() != L'\0' || value->data.size() % sizeof(wchar_t) != 0) return "<no closing zero>";
    wide.pop_back();
    // The closing zero is already off, so a zero found now means data behind the end of the text,
    // which a reader that stops at the first zero would never show.
    if (wide.find(L'\0') != std::wstring::npos) return "<zero inside>";
    return Text1251From(wide);
  };
  return {text(L"Имя1"), text(L"Имя2"), text(L"Дата1"), text(L"Дата2")};
}

// The part of a caught box that differs from case to case. The icon and the number of buttons are
// the same for all error boxes and are checked once, in ErrorBoxes.
struct ShownBox {
  std::string text;
  std::string caption;
  bool operator==(const ShownBox&) const = default;
};

void PrintTo(const ShownBox& box, std::ostream* out) { *out << "{\"" << box.text << "\", \"" << box.caption << "\"}"; }

// The error boxes shown, each checked for the error icon and its one button.
std::vector<ShownBox> ErrorBoxes(const MessageBoxCatcher& catcher) {
  // The boxes keep the order in which the catcher gives them, so comparing the result checks their
  // number and order too. A wrong icon or button count is reported, but the box is still returned.
  std::vector<ShownBox> boxes;
  for (const CaughtBox& box : catcher.Boxes()) {
    EXPECT_TRUE(box.HasErrorIcon) << box.Text;
    EXPECT_EQ(box.Buttons, 1) << box.Text;
    boxes.push_back({box.Text, box.Caption});
  }
  return boxes;
}

using FormInputsTest = RememberedInputsTest;

TEST_F(FormInputsTest, FirstStartShowsTheDefaultsAndTheCloseWritesTheSection) {
  const MessageBoxCatcher catcher;
  auto form = MakeForm();
  EXPECT_EQ(ShownInputs(*form), kStartingInputs);
  EXPECT_TRUE(catcher.Boxes().empty());
  // While the window is open the program's key is there, empty.
  ASSERT_TRUE(KeyExists(kProgramKey));
  EXPECT_EQ(CountsOf(kProgramKey).subkeys, 0u);
  EXPECT_EQ(CountsOf(kProgramKey).values, 0u);

  CloseByUser(*form);
  EXPECT_TRUE(catcher.Boxes().empty());
  EXPECT_EQ(StoredInputs(), kStartingInputs);
  EXPECT_EQ(CountsOf(kSectionKey).values, 4u);
  // The four values went into the section and none into the program key above it.
  EXPECT_EQ(CountsOf(kProgramKey).values, 0u);
}

TEST_F(FormInputsTest, WhatTheUserLeftComesBackAtTheNextStart) {
  const MessageBoxCatcher catcher;
  const Inputs typed{"Иван", "Мария", "15.05.1985", "03.09.1987"};
  {
    // The form lives only in this block, so the one made later starts afresh and has nothing but
    // the registry to take its inputs from.
    auto form = MakeForm();
    TypeInputs(*form, typed);
    CloseByUser(*form);
  }
  // The raw bytes are checked besides the reload below, because a mistake made alike in writing
  // and in reading would cancel out there.
  EXPECT_EQ(StoredValue(L"Имя1")->data, StringBytes(L"Иван"));
  EXPECT_EQ(StoredValue(L"Имя2")->data, StringBytes(L"Мария"));
  EXPECT_EQ(StoredValue(L"Дата1")->data, StringBytes(L"15.05.1985"));
  EXPECT_EQ(StoredValue(L"Дата2")->data, StringBytes(L"03.09.1987"));
  // Ten characters and the zero, two bytes each: 11 * 2 = 22.
  EXPECT_EQ(StoredValue(L"Дата2")->data.size(), 22u);
  EXPECT_EQ(StoredValue(L"Имя1")->type, static_cast<DWORD>(REG_SZ));

  auto nextStart = MakeForm();
  EXPECT_EQ(ShownInputs(*nextStart), typed);
  EXPECT_TRUE(catcher.Boxes().empty());
}

// Names go to the registry exactly as they stand in the fields.
class StoreCases : public FormInputsTest, public testing::WithParamInterface<Inputs> {};

TEST_P(StoreCases, TheCloseStoresTheFieldsAsTheyStandAndTheNextStartShowsThem) {
  const MessageBoxCatcher catcher;
  {
    auto form = MakeForm();
    TypeInputs(*form, GetParam());
    CloseByUser(*form);
  }
  // Compared before the next start, so the stored values are known to come from the close alone.
  EXPECT_EQ(StoredInputs(), GetParam());
  auto nextStart = MakeForm();
  EXPECT_EQ(ShownInputs(*nextStart), GetParam());
  EXPECT_TRUE(catcher.Boxes().empty());
}

// The cases sit at the edges: blanks before and after a name, a leap day, a name of twenty
// characters beside an empty one, the first day the pickers show, the last day of a four-digit
// year, and an ampersand that must stay a plain character.
INSTANTIATE_TEST_SUITE_P(Inputs, StoreCases,
                         testing::Values(Inputs{" Иван", "Мария ", "01.01.2000", "29.02.2004"},
                                         Inputs{"Александра-Виктория1", "", "14.09.1752", "31.12.9999"},
                                         Inputs{"", "Ёж & Ко", "21.06.1980", "31.08.1982"}));

// One stored situation at the start and what the user then sees.
struct Planted {
  // For REG_DWORD the text is not used; the test plants kNumber in its place.
  const wchar_t* name;
  DWORD type;
  std::wstring text;  // string types: planted with its zero
};

// An empty list of boxes is an expectation as well: the start must then show nothing.
struct LoadCase {
  const char* label;
  std::vector<Planted> planted;
  Inputs shown;
  std::vector<ShownBox> boxes;
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.label; }

class LoadCases : public FormInputsTest, public testing::WithParamInterface<LoadCase> {};

// Loading goes through the user's name, the partner's name, the user's date and the partner's
// date, and stops at the first bad value with a single box. What was read before it stays, and the
// rest keeps its default. With a number as the partner's name, for instance, "Иван" is shown, but
// both dates are the default ones although good dates are stored.
TEST_P(LoadCases, TheStartShowsWhatIsStoredOrSaysWhatIsWrong) {
  for (const Planted& value : GetParam().planted) {
    if (value.type == REG_DWORD) {
      PlantValue(value.name, REG_DWORD, &kNumber, sizeof kNumber);
    } else {
      PlantText(value.name, value.text, value.type);
    }
  }
  // The catcher has to be there before the form is made, because loading happens inside MakeForm
  // and so do its error boxes.
  const MessageBoxCatcher catcher;
  auto form = MakeForm();
  EXPECT_EQ(ErrorBoxes(catcher), GetParam().boxes);
  EXPECT_EQ(ShownInputs(*form), GetParam().shown);
  EXPECT_FALSE(IsWindowVisible(form->Handle())) << "loading happens before the first show";
}

const Planted kGoodUser{L"Имя1", REG_SZ, L"Иван"};
const Planted kGoodPartner{L"Имя2", REG_SZ, L"Мария"};
const Planted kGoodUserDate{L"Дата1", REG_SZ, L"15.05.1985"};
const Planted kGoodPartnerDate{L"Дата2", REG_SZ, L"03.09.1987"};

ShownBox Error(const char* text) { return {text, "Orvessa"}; }

// A bad date is quoted in the box up to 64 characters. 63 letters and "!" make exactly 64 and
// appear whole; with 64 letters and "!" the first 64 are followed by "…"; of the million
// characters "1" and 63 zeros remain. '\xE6' is "ж" in code page 1251. On the calendar the limit
// lies between 13.09.1752, which is refused, and 14.09.1752, which is shown.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, LoadCases,
    testing::Values(
        LoadCase{"NothingStored", {}, kStartingInputs, {}},
        LoadCase{"AllFour",
                 {kGoodUser, kGoodPartner, kGoodUserDate, kGoodPartnerDate},
                 {"Иван", "Мария", "15.05.1985", "03.09.1987"},
                 {}},
        LoadCase{"OnlyTheNames", {kGoodUser, kGoodPartner}, {"Иван", "Мария", "21.06.1980", "31.08.1982"}, {}},
        LoadCase{"BlanksAroundNames",
                 {{L"Имя1", REG_SZ, L" Иван"}, {L"Имя2", REG_SZ, L"Мария "}},
                 {" Иван", "Мария ", "21.06.1980", "31.08.1982"},
                 {}},
        LoadCase{"TwentyCharacterName",
                 {{L"Имя2", REG_SZ, L"Александра-Виктория1"}},
                 {"", "Александра-Виктория1", "21.06.1980", "31.08.1982"},
                 {}},
        LoadCase{"EmptyStoredName",
                 {{L"Имя1", REG_SZ, L""}, kGoodPartner, kGoodUserDate},
                 {"", "Мария", "15.05.1985", "31.08.1982"},
                 {}},
        LoadCase{"EmptyUserDate",
                 {kGoodUser, kGoodPartner, {L"Дата1", REG_SZ, L""}, kGoodPartnerDate},
                 {"Иван", "Мария", "21.06.1980", "31.08.1982"},
                 {Error("'' is not a valid date.")}},
        LoadCase{"ImpossiblePartnerDate",
                 {kGoodUser, kGoodPartner, kGoodUserDate, {L"Дата2", REG_SZ, L"31.02.1982"}},
                 {"Иван", "Мария", "15.05.1985", "31.08.1982"},
                 {Error("'31.02.1982' is not a valid date.")}},
        LoadCase{"BadUserDateStopsBeforeAGoodPartnerDate",
                 {kGoodUser, kGoodPartner, {L"Дата1", REG_SZ, L"abc"}, {L"Дата2", REG_SZ, L"01.01.1990"}},
                 {"Иван", "Мария", "21.06.1980", "31.08.1982"},
                 {Error("'abc' is not a valid date.")}},
        LoadCase{"DateInAnotherForm",
                 {kGoodUser, {L"Дата1", REG_SZ, L"1.6.1980"}},
                 {"Иван", "", "21.06.1980", "31.08.1982"},
                 {Error("'1.6.1980' is not a valid date.")}},
        LoadCase{"UserNameAsNumber",
                 {{L"Имя1", REG_DWORD, L""}, kGoodPartner, kGoodUserDate, kGoodPartnerDate},
                 kStartingInputs,
                 {Error("Invalid data type for 'Имя1'")}},
        LoadCase{"PartnerNameAsNumber",
                 {kGoodUser, {L"Имя2", REG_DWORD, L""}, kGoodUserDate, kGoodPartnerDate},
                 {"Иван", "", "21.06.1980", "31.08.1982"},
                 {Error("Invalid data type for 'Имя2'")}},
        LoadCase{"PartnerDateAsNumber",
                 {kGoodUser, kGoodPartner, kGoodUserDate, {L"Дата2", REG_DWORD, L""}},
                 {"Иван", "Мария", "15.05.1985", "31.08.1982"},
                 {Error("Invalid data type for 'Дата2'")}},
        LoadCase{"ExpandableStringsTakenLiterally",
                 {{L"Имя1", REG_EXPAND_SZ, L"%PATH%"}, {L"Дата1", REG_EXPAND_SZ, L"15.05.1985"}},
                 {"%PATH%", "", "15.05.1985", "31.08.1982"},
                 {}},
        LoadCase{"DateBeforeWhatThePickersShow",
                 {kGoodUser, kGoodPartner, {L"Дата1", REG_SZ, L"01.01.1700"}, kGoodPartnerDate},
                 {"Иван", "Мария", "21.06.1980", "31.08.1982"},
                 {Error("'01.01.1700' is not a valid date.")}},
        LoadCase{"DayBeforeTheFirstDayThePickersShow",
                 {kGoodUserDate, {L"Дата2", REG_SZ, L"13.09.1752"}},
                 {"", "", "15.05.1985", "31.08.1982"},
                 {Error("'13.09.1752' is not a valid date.")}},
        LoadCase{"DateTextOf64Characters",
                 {{L"Дата1", REG_SZ, std::wstring(63, L'ж') + L"!"}},
                 kStartingInputs,
                 {{"'" + std::string(63, '\xE6') + "!' is not a valid date.", "Orvessa"}}},
        LoadCase{"LongerDateTextShownAsItsFirst64Characters",
                 {{L"Дата1", REG_SZ, std::wstring(64, L'ж') + L"!"}},
                 kStartingInputs,
                 {{"'" + std::string(64, '\xE6') + "…' is not a valid date.", "Orvessa"}}},
        LoadCase{"MillionCharacterDateText",
                 {{L"Дата2", REG_SZ, L"1" + std::wstring(999999, L'0')}},
                 {"", "", "21.06.1980", "31.08.1982"},
                 {{"'1" + std::string(63, '0') + "…' is not a valid date.", "Orvessa"}}},
        LoadCase{"FirstDayThePickersShow",
                 {{L"Дата2", REG_SZ, L"14.09.1752"}},
                 {"", "", "21.06.1980", "14.09.1752"},
                 {}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.label); });

TEST_F(FormInputsTest, AfterTheErrorBoxTheWindowIsMadeAndShownAsUsual) {
  PlantText(L"Имя1", L"Иван");
  PlantValue(L"Имя2", REG_DWORD, &kNumber, sizeof kNumber);
  const MessageBoxCatcher catcher;
  auto form = MakeForm();
  EXPECT_EQ(ErrorBoxes(catcher), std::vector<ShownBox>{Error("Invalid data type for 'Имя2'")});
  form->Show();
  RunUntilIdle(*form);
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(ShownInputs(*form), (Inputs{"Иван", "", "21.06.1980", "31.08.1982"}));
  // The error during loading does not disturb the first focus, which still goes to the user's
  // name.
  EXPECT_EQ(GetFocus(), ControlOf(*form, Form1Element::UserNameField));
}

TEST_F(FormInputsTest, ALongStoredNameCanBeShortenedButNotLengthened) {
  PlantText(L"Имя1", L"Александра-Виктория1");
  auto form = MakeForm();
  form->Show();
  RunUntilIdle(*form);
  // The stored name has 20 characters, more than can be typed, and is still loaded whole: the
  // limit holds back typing only.
  ASSERT_EQ(FieldOf(*form, Form1Element::UserNameField).Text(), "Александра-Виктория1");
  SetFocus(ControlOf(*form, Form1Element::UserNameField));
  // Puts the caret behind the last character. The typed letter then has no selection to replace,
  // and the backspace below takes away the final "1".
  PressKey(*form, VK_END);
  PressKey(*form, 'A');
  EXPECT_EQ(FieldOf(*form, Form1Element::UserNameField).Text(), "Александра-Виктория1") << "typing beyond 12 characters is refused";
  PressKey(*form, VK_BACK);
  EXPECT_EQ(FieldOf(*form, Form1Element::UserNameField).Text(), "Александра-Виктория");
}

TEST_F(FormInputsTest, AfterABadValueTheCloseWritesFourGoodOnesAndTheNextStartIsQuiet) {
  PlantText(L"Имя1", L"Иван");
  PlantText(L"Дата1", L"abc");
  PlantText(L"Дата2", L"01.01.1990");
  {
    const MessageBoxCatcher catcher;
    auto form = MakeForm();
    EXPECT_EQ(ErrorBoxes(catcher), std::vector<ShownBox>{Error("'abc' is not a valid date.")});
    CloseByUser(*form);
    // The one box counted is still the one from the start.
    EXPECT_EQ(catcher.Boxes().size(), 1u) << "the close shows nothing";
  }
  // The partner's date is the default and not the stored 01.01.1990. The bad user date stopped the
  // loading before it was read, so the window showed the default, and the close wrote that over
  // the good value.
  const Inputs repaired{"Иван", "", "21.06.1980", "31.08.1982"};
  EXPECT_EQ(StoredInputs(), repaired);

  const MessageBoxCatcher catcher;
  auto nextStart = MakeForm();
  EXPECT_EQ(ShownInputs(*nextStart), repaired);
  EXPECT_TRUE(catcher.Boxes().empty());
}

TEST_F(FormInputsTest, AFailedStoreIsShownAndTheWindowStillCloses) {
  MakeVolatileProgramKey();
  const MessageBoxCatcher catcher;
  auto form = MakeForm();
  // A missing section is nothing unusual at the start, so the key that cannot take one goes
  // unnoticed until the close.
  EXPECT_TRUE(catcher.Boxes().empty());
  TypeInputs(*form, {"Иван", "Мария", "15.05.1985", "03.09.1987"});
  CloseByUser(*form);
  // The box's text ends with a full stop that the store's own error text lacks; the data type
  // errors at the start are shown without one.
  EXPECT_EQ(ErrorBoxes(catcher), std::vector<ShownBox>{Error("Failed to create key ZLuna.")});
  EXPECT_FALSE(KeyExists(kSectionKey));
}

TEST_F(FormInputsTest, AKeyThatCanOnlyBeReadLoadsTheInputsAndTheCloseSaysItCannotStore) {
  const Inputs stored{"Иван", "Мария", "15.05.1985", "03.09.1987"};
  PlantText(L"Имя1", L"Иван");
  PlantText(L"Имя2", L"Мария");
  PlantText(L"Дата1", L"15.05.1985");
  PlantText(L"Дата2", L"03.09.1987");
  ASSERT_TRUE(SetKeyAccess(kSectionKey, kReadOnly));
  ASSERT_TRUE(SetKeyAccess(kProgramKey, kReadOnly));
  HKEY probe = nullptr;
  // Makes sure that the lock really takes effect for this user. If full access were still granted,
  // the rest of the test would say nothing about a read-only key.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_ALL_ACCESS, &probe), ERROR_ACCESS_DENIED);

  const MessageBoxCatcher catcher;
  auto form = MakeForm();
  EXPECT_TRUE(catcher.Boxes().empty());
  EXPECT_EQ(ShownInputs(*form), stored);
  TypeInputs(*form, {"Пётр", "Анна", "01.01.2000", "02.02.2002"});
  CloseByUser(*form);
  // One box for the whole close, although four values were to be stored.
  EXPECT_EQ(ErrorBoxes(catcher), std::vector<ShownBox>{Error("Failed to create key ZLuna.")});
  UnlockKeys();
  // All four old values are intact: the failed close has not replaced even some of them.
  EXPECT_EQ(StoredInputs(), stored);
}

TEST_F(FormInputsTest, TheEndOfTheSessionStoresTheInputsWithoutAnyBox) {
  const MessageBoxCatcher catcher;
  auto form = MakeForm();
  const Inputs typed{"Иван", "Мария", "15.05.1985", "03.09.1987"};
  TypeInputs(*form, typed);
  EndSession(*form);
  EXPECT_EQ(StoredInputs(), typed);
  EXPECT_TRUE(catcher.Boxes().empty());

  // Nothing is stored by a close here, so what the next start shows was written during the end of
  // the session.
  form.reset();  // the program ends without a close by the user
  auto nextStart = MakeForm();
  EXPECT_EQ(ShownInputs(*nextStart), typed);
  EXPECT_TRUE(catcher.Boxes().empty());
}

TEST_F(FormInputsTest, AnEndOfSessionThatIsCalledOffStoresNothing) {
  const MessageBoxCatcher catcher;
  auto form = MakeForm();
  TypeInputs(*form, {"Иван", "Мария", "15.05.1985", "03.09.1987"});
  // FALSE says that the session goes on after all. The window must not take the message alone as a
  // reason to store, and the section is not even created.
  SendMessageW(form->Handle(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(KeyExists(kSectionKey));
  EXPECT_TRUE(catcher.Boxes().empty());
}

TEST_F(FormInputsTest, AFailedStoreAtTheEndOfTheSessionShowsNothing) {
  MakeVolatileProgramKey();
  const MessageBoxCatcher catcher;
  auto form = MakeForm();
  TypeInputs(*form, {"Иван", "Мария", "15.05.1985", "03.09.1987"});
  EndSession(*form);
  // The same failure that the close by the user reports in a box. At the end of a session it stays
  // silent, since a box waiting for an answer would hold up the log-off.
  EXPECT_TRUE(catcher.Boxes().empty());
  EXPECT_FALSE(KeyExists(kSectionKey));
}

TEST_F(FormInputsTest, WithoutTheProgramKeyTheStartShowsTheDefaultsAndTheCloseNothing) {
  BlockProgramKey();
  const MessageBoxCatcher catcher;
  auto form = MakeForm();
  EXPECT_EQ(ShownInputs(*form), kStartingInputs);
  TypeInputs(*form, {"Иван", "Мария", "15.05.1985", "03.09.1987"});
  CloseByUser(*form);
  EXPECT_TRUE(catcher.Boxes().empty());
  // The link is still in the key's place, so nothing was created through it or instead of it.
  EXPECT_FALSE(KeyExists(kProgramKey));
}

TEST_F(FormInputsTest, TheKeyOpenedAtTheStartIsTheOneTheCloseWritesTo) {
  // Another program removes the key while the window is open: the close
  // finds the key it opened gone, and says so.
  const MessageBoxCatcher catcher;
  auto form = MakeForm();
  ForgetProgramKey();
  CloseByUser(*form);
  // The error shows that the close writes through the key held since the start. Opening it again
  // by its path would have made a new key and stored the inputs without a box.
  EXPECT_EQ(ErrorBoxes(catcher), std::vector<ShownBox>{Error("Failed to create key ZLuna.")});
  EXPECT_FALSE(KeyExists(kProgramKey));
}

}  // namespace
