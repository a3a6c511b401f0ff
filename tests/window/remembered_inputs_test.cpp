// The remembered inputs against Wine's real registry in the test prefix:
// values are planted and read back with the wide Win32 functions, so these
// tests see exactly what another program (or regedit) would see.

#include "remembered_inputs.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kProgramKey = L"Software\\Veltamir";
constexpr const wchar_t* kSectionKey = L"Software\\Veltamir\\ZLuna";

// ---- registry helpers -----------------------------------------------------

bool KeyExists(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

struct KeyCounts {
  DWORD subkeys = 0;
  DWORD values = 0;
};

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
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS | DELETE, &key) !=
      ERROR_SUCCESS)
    return;
  RegDeleteTreeW(key, nullptr);
  using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);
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
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSectionKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &section, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(section, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(section);
}

// A string value as any program would write it: the text and its zero.
void PlantText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
  PlantValue(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

std::optional<RawValue> StoredValue(const wchar_t* name) {
  HKEY section = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSectionKey, 0, KEY_READ, &section) != ERROR_SUCCESS) return std::nullopt;
  RawValue value;
  DWORD size = 0;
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
  HKEY link = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr),
            ERROR_SUCCESS);
  const std::wstring target = L"\\Registry\\Machine\\OrvessaTestMissing\\Veltamir";
  EXPECT_EQ(RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                           static_cast<DWORD>(target.size() * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(link);
  ASSERT_FALSE(KeyExists(kProgramKey));
}

// A volatile program key: the registry refuses the non-volatile "ZLuna"
// under it, as it would under any key that lives only until the log-off.
void MakeVolatileProgramKey() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The error text that the call raised, or nothing.
std::optional<std::string> ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

class RememberedInputsTest : public testing::Test {
 protected:
  void SetUp() override { ForgetProgramKey(); }
  void TearDown() override { ForgetProgramKey(); }
};

// ---- the store alone ------------------------------------------------------

TEST_F(RememberedInputsTest, OpeningCreatesTheEmptyProgramKeyAndNoSection) {
  const RememberedInputs store;
  EXPECT_TRUE(store.IsOpen());
  ASSERT_TRUE(KeyExists(kProgramKey));
  const KeyCounts counts = CountsOf(kProgramKey);
  EXPECT_EQ(counts.subkeys, 0u);
  EXPECT_EQ(counts.values, 0u);
}

TEST_F(RememberedInputsTest, OpeningKeepsWhatIsStored) {
  PlantText(L"Имя1", L"Иван");
  const RememberedInputs store;
  EXPECT_EQ(store.ReadText("Имя1", ""), "Иван");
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

std::vector<BYTE> Bytes(const std::wstring& text, bool withZero) {
  const auto* first = reinterpret_cast<const BYTE*>(text.data());
  return {first, first + (text.size() + (withZero ? 1 : 0)) * sizeof(wchar_t)};
}

class ReadTextCases : public RememberedInputsTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTextCases, ReadsTheValueAsTheProgramWouldShowIt) {
  const ReadCase& c = GetParam();
  PlantValue(L"Имя1", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
  const RememberedInputs store;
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
const BYTE* const kNumberBytes = reinterpret_cast<const BYTE*>(&kNumber);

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
  EXPECT_EQ(value->data.size(), 10u);
  EXPECT_EQ(CountsOf(kSectionKey).values, 1u);
}

TEST_F(RememberedInputsTest, WritingAnEmptyTextStoresJustTheZero) {
  const RememberedInputs store;
  store.WriteText("Имя2", "");
  const auto value = StoredValue(L"Имя2");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value->data, StringBytes(L""));
}

TEST_F(RememberedInputsTest, WritingReplacesAValueOfAnotherType) {
  PlantValue(L"Имя1", REG_DWORD, &kNumber, sizeof kNumber);
  const RememberedInputs store;
  store.WriteText("Имя1", "Пётр");
  const auto value = StoredValue(L"Имя1");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value->data, StringBytes(L"Пётр"));
}

TEST_F(RememberedInputsTest, WrittenTextsComeBackInALaterRun) {
  for (const char* text : {"Иван", " Мария ", "Александра-Виктория1", "", "03.09.1987"}) {
    {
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
  ASSERT_TRUE(store.IsOpen());
  EXPECT_EQ(ErrorOf([&] { store.WriteText("Имя1", "Иван"); }), "Failed to create key ZLuna");
  EXPECT_FALSE(KeyExists(kSectionKey));
}

TEST_F(RememberedInputsTest, AProgramKeyDeletedWhileOpenCannotTakeTheSection) {
  const RememberedInputs store;
  ForgetProgramKey();
  EXPECT_EQ(ErrorOf([&] { store.WriteText("Дата1", "15.05.1985"); }), "Failed to create key ZLuna");
  EXPECT_FALSE(KeyExists(kProgramKey));
}

TEST_F(RememberedInputsTest, ABlockedProgramKeyGivesDefaultsAndStoresNothing) {
  BlockProgramKey();
  const RememberedInputs store;
  EXPECT_FALSE(store.IsOpen());
  EXPECT_EQ(store.ReadText("Дата2", "31.08.1982"), "31.08.1982");
  EXPECT_EQ(ErrorOf([&] { store.WriteText("Имя1", "Иван"); }), std::nullopt);
  EXPECT_FALSE(KeyExists(kProgramKey));
}

}  // namespace
