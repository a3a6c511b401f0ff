// The installer as a user runs it: the setup program in silent mode, the
// installed program started from where the installer put it, the uninstaller
// started by the command that the list of installed programs holds. Every
// check reads what Windows shows: the files, the shortcut's target, the
// registry entry, the program's window.
//
// Each test starts with nothing installed and no remembered inputs, so they
// need one Wine prefix to themselves (./test.sh installer makes a fresh one).
#include <windows.h>
#include <shlobj.h>
#include <winver.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <algorithm>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const wchar_t* const kSetup = ORVESSA_SETUP_PATH;
const wchar_t* const kExe = ORVESSA_EXE_PATH;
const wchar_t* const kOlderSetup = ORVESSA_OLDER_SETUP_PATH;
const wchar_t* const kOlderExe = ORVESSA_OLDER_EXE_PATH;
const wchar_t* const kOlderVersion = L"1.7.0.45";
const wchar_t* const kWindowlessProgram = ORVESSA_WINDOWLESS_PROGRAM_PATH;

const wchar_t* const kEntryKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvessa";
const wchar_t* const kInputsKey = L"Software\\Veltamir\\ZLuna";

// Generous bounds for a busy machine: a check waits for its condition, never
// for a fixed time, and these only end a wait that would otherwise hang.
constexpr auto kProcessBound = 180s;
constexpr auto kConditionBound = 120s;

bool WaitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + kConditionBound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

fs::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, &path))) return {};
  fs::path result(path);
  CoTaskMemFree(path);
  return result;
}

fs::path InstallFolder() { return KnownFolder(FOLDERID_LocalAppData) / L"Programs" / L"Orvessa"; }
fs::path InstalledExe() { return InstallFolder() / L"orvessa.exe"; }
const wchar_t* const kUninstallerName = L"orvessa-uninstall.exe";
fs::path InstalledUninstaller() { return InstallFolder() / kUninstallerName; }
// A folder of the user's own choosing, for /D=.
fs::path OtherFolder() { return KnownFolder(FOLDERID_LocalAppData) / L"Astrology" / L"Orvessa"; }
fs::path Shortcut() { return KnownFolder(FOLDERID_Programs) / L"Orvessa.lnk"; }

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A process started from a command line; its exit code, or nullopt when it
// did not end within the bound.
class Process {
 public:
  explicit Process(std::wstring command_line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &info_);
  }
  ~Process() {
    if (!started_) return;
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return info_.dwProcessId; }

  std::optional<DWORD> Wait() const {
    if (!started_) return std::nullopt;
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(kProcessBound);
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0)
      return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

  void Kill() const {
    if (started_) TerminateProcess(info_.hProcess, 1);
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION info_{};
};

std::optional<DWORD> RunToEnd(const std::wstring& command_line) {
  Process process(command_line);
  EXPECT_TRUE(process.started()) << "cannot start, error " << GetLastError();
  return process.Wait();
}

// The local date as the list of installed programs keeps it: YYYYMMDD.
std::wstring Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t text[16];
  swprintf(text, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

std::wstring Quoted(const fs::path& path) { return L"\"" + path.wstring() + L"\""; }

// The home page as the uninstall entry links it: over HTTPS, which the site
// serves (the program's own link keeps the address as it is).
std::wstring SecureHomePage() {
  std::wstring page = ORVESSA_HOME_PAGE;
  if (page.rfind(L"http://", 0) == 0) page.replace(0, 4, L"https");
  return page;
}

std::optional<DWORD> InstallSilently(const wchar_t* setup) {
  return RunToEnd(Quoted(setup) + L" /S");
}

std::optional<std::wstring> RegText(const wchar_t* key, const wchar_t* name) {
  wchar_t value[2048];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(value);
}

std::optional<DWORD> RegNumber(const wchar_t* key, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

bool EntryExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kEntryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The path that a shortcut file points to, empty when it cannot be read.
fs::path ShortcutTarget(const fs::path& link) {
  IShellLinkW* shell_link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell_link))))
    return {};
  fs::path target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t path[MAX_PATH] = L"";
    if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
        SUCCEEDED(shell_link->GetPath(path, MAX_PATH, nullptr, 0)))
      target = path;
    file->Release();
  }
  shell_link->Release();
  return target;
}

// The remembered inputs as the program keeps them.
struct Input {
  const wchar_t* name;
  const wchar_t* value;
};
const Input kInputs[] = {
    {L"Имя1", L"Андрей"}, {L"Дата1", L"12.04.1984"}, {L"Имя2", L"Мария"}, {L"Дата2", L"27.07.1986"}};

void PlantInputs() {
  for (const Input& input : kInputs) {
    const auto bytes = static_cast<DWORD>((wcslen(input.value) + 1) * sizeof(wchar_t));
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kInputsKey, input.name, REG_SZ, input.value, bytes),
              ERROR_SUCCESS);
  }
}

void ExpectInputsKept() {
  for (const Input& input : kInputs)
    EXPECT_EQ(RegText(kInputsKey, input.name).value_or(L"(missing)"), input.value) << input.name;
}

HWND ProgramWindow() {
  HWND window = FindWindowW(L"TForm1", L"Zelvina");
  return window && IsWindowVisible(window) ? window : nullptr;
}

// The installed program, started as the shortcut starts it and closed as a
// user closes it.
class RunningProgram {
 public:
  RunningProgram() : process_(Quoted(InstalledExe())) {}
  ~RunningProgram() {
    if (HWND window = ProgramWindow()) PostMessageW(window, WM_CLOSE, 0, 0);
    if (!process_.Wait()) process_.Kill();
  }
  bool ShowsItsWindow() const { return process_.started() && WaitFor([] { return ProgramWindow(); }); }

 private:
  Process process_;
};

// A visible message box of the given process, and the text it shows; a
// window that is not looked at may be named (the setup's own window).
struct MessageBoxWindow {
  DWORD process = 0;
  HWND window = nullptr;
  std::wstring text;
  HWND other_than = nullptr;
};

BOOL CALLBACK FindMessageBox(HWND window, LPARAM found_pointer) {
  auto& found = *reinterpret_cast<MessageBoxWindow*>(found_pointer);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t class_name[16] = L"";
  GetClassNameW(window, class_name, 16);
  if (process != found.process || window == found.other_than || !IsWindowVisible(window) ||
      wcscmp(class_name, L"#32770") != 0)
    return TRUE;
  found.window = window;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM text_pointer) -> BOOL {
        wchar_t class_name[16] = L"";
        GetClassNameW(child, class_name, 16);
        if (_wcsicmp(class_name, L"Static") == 0) {
          wchar_t text[1024] = L"";
          GetWindowTextW(child, text, 1024);
          *reinterpret_cast<std::wstring*>(text_pointer) += text;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found.text));
  return FALSE;
}

// The entry's command as the list of installed programs runs it.
std::optional<DWORD> RunEntryCommand(const wchar_t* name) {
  const auto command = RegText(kEntryKey, name);
  EXPECT_TRUE(command) << "no " << fs::path(name).string();
  if (!command) return std::nullopt;
  return RunToEnd(*command);
}


bool ProgramMarkedRunning() {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, ORVESSA_RUNNING_MUTEX);
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

// What keeps the installer from replacing the program, other than its window.
class Blocker {
 public:
  virtual ~Blocker() = default;
  virtual bool InPlace() const = 0;
};

// The program with its window gone and its process still running.
class WindowlessProgram : public Blocker {
 public:
  WindowlessProgram() : process_(Quoted(kWindowlessProgram)) {}
  ~WindowlessProgram() override {
    process_.Kill();
    process_.Wait();
  }
  bool InPlace() const override {
    return process_.started() && WaitFor(ProgramMarkedRunning) && !ProgramWindow();
  }

 private:
  Process process_;
};

// A file held open by another program, as a virus scanner holds it: others
// may read it, but not write, rename or delete it.
class FileHeldOpen {
 public:
  explicit FileHeldOpen(const fs::path& file)
      : file_(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                          nullptr)) {}
  ~FileHeldOpen() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  FileHeldOpen(const FileHeldOpen&) = delete;
  FileHeldOpen& operator=(const FileHeldOpen&) = delete;
  bool InPlace() const { return file_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE file_;
};

// The installed orvessa.exe held open by another program (a virus scanner,
// a copy of the program started in another session), without the mark.
class InstalledFileHeldOpen : public Blocker {
 public:
  InstalledFileHeldOpen() : file_(InstalledExe()) {}
  bool InPlace() const override { return file_.InPlace() && !ProgramMarkedRunning(); }

 private:
  FileHeldOpen file_;
};

struct BlockerCase {
  const char* name;
  std::function<std::unique_ptr<Blocker>()> make;
  // What the setup asks of the user meanwhile.
  const wchar_t* question;
};
const BlockerCase kBlockers[] = {
    {"windowless program", [] { return std::make_unique<WindowlessProgram>(); },
     L"Orvessa сейчас работает. Закройте её и нажмите «Повтор»"},
    {"installed file held open", [] { return std::make_unique<InstalledFileHeldOpen>(); },
     L"сейчас занят другой программой. Закройте её и нажмите «Повтор»"},
};

// Waits for a visible dialog of the given process (a message box or the
// setup's own window) that shows the given text; nullopt when none does.
std::optional<MessageBoxWindow> WaitForDialogShowing(DWORD process, const std::wstring& text) {
  MessageBoxWindow box;
  box.process = process;
  const bool shown = WaitFor([&] {
    box.window = nullptr;
    box.text.clear();
    EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&box));
    return box.window != nullptr && box.text.find(text) != std::wstring::npos;
  });
  if (!shown) return std::nullopt;
  return box;
}

// Ends a process that a failed check left running, so that it holds
// nothing that the next test needs.
class EndsWithTheTest {
 public:
  explicit EndsWithTheTest(const Process& process) : process_(process) {}
  ~EndsWithTheTest() {
    process_.Kill();
    process_.Wait();
  }

 private:
  const Process& process_;
};

// A visible button of the given process's windows that shows this text.
HWND FindButton(DWORD process, const std::wstring& text) {
  struct Search {
    DWORD process;
    const std::wstring& text;
    HWND found;
  } search{process, text, nullptr};
  EnumWindows(
      [](HWND window, LPARAM search_pointer) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(search_pointer);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != search.process || !IsWindowVisible(window)) return TRUE;
        EnumChildWindows(
            window,
            [](HWND child, LPARAM search_pointer) -> BOOL {
              auto& search = *reinterpret_cast<Search*>(search_pointer);
              wchar_t class_name[16] = L"";
              wchar_t child_text[256] = L"";
              GetClassNameW(child, class_name, 16);
              GetWindowTextW(child, child_text, 256);
              if (_wcsicmp(class_name, L"Button") == 0 && IsWindowVisible(child) &&
                  search.text == child_text)
                search.found = child;
              return search.found == nullptr;
            },
            search_pointer);
        return search.found == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The check box on the uninstaller's confirm page.
const wchar_t* const kRemoveInputsQuestion = L"Удалить также сохранённые имена и даты рождения";

// Presses the main button (Next, Install, Uninstall, Close: the one with the
// id 1) of the setup's or the uninstaller's window once it is enabled.
bool PressMainButton(HWND main) {
  const HWND button = GetDlgItem(main, IDOK);
  if (!button || !WaitFor([&] { return IsWindowEnabled(button) != FALSE; })) return false;
  return PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The resources of a program file, read as Windows' shell reads them.
class ProgramResources {
 public:
  explicit ProgramResources(const wchar_t* file)
      : module_(LoadLibraryExW(file, nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ProgramResources() {
    if (module_) FreeLibrary(module_);
  }
  std::string Bytes(const wchar_t* type, const wchar_t* name) const {
    HRSRC found = module_ ? FindResourceW(module_, name, type) : nullptr;
    if (!found) return {};
    const char* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
    return std::string(data, SizeofResource(module_, found));
  }
  // The first resource of the type, whatever its name.
  std::string First(const wchar_t* type) const {
    std::wstring name;
    EnumResourceNamesW(
        module_, type,
        [](HMODULE, LPCWSTR, LPWSTR found, LONG_PTR name_pointer) -> BOOL {
          auto& name = *reinterpret_cast<std::wstring*>(name_pointer);
          name = IS_INTRESOURCE(found) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(found))
                                       : std::wstring(found);
          return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&name));
    return name.empty() ? std::string() : Bytes(type, name.c_str());
  }

 private:
  HMODULE module_;
};

void Uninstall() {
  const auto folder = RegText(kEntryKey, L"InstallLocation");
  ASSERT_EQ(RunEntryCommand(L"QuietUninstallString"), 0u);
  // The exit code is the uninstaller's own: when it is 0 the program and
  // the entry are gone already. Only the uninstaller's file and the folder go
  // a moment later, once the uninstaller's process has ended.
  EXPECT_FALSE(EntryExists()) << "the entry stayed";
  ASSERT_TRUE(folder);
  EXPECT_FALSE(fs::exists(fs::path(*folder) / L"orvessa.exe"));
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(*folder); })) << "the folder stayed";
}

class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (EntryExists()) Uninstall();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Veltamir");
    ASSERT_FALSE(fs::exists(InstalledExe())) << "an earlier installation is left";
  }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(Installer, SilentInstallPutsProgramShortcutAndEntryInPlace) {
  const std::wstring today_before = Today();
  ASSERT_EQ(InstallSilently(kSetup), 0u);

  EXPECT_EQ(Bytes(InstalledExe()), Bytes(kExe));
  EXPECT_TRUE(fs::exists(InstalledUninstaller()));
  EXPECT_TRUE(fs::equivalent(ShortcutTarget(Shortcut()), InstalledExe()));

  const std::wstring folder = InstallFolder().wstring();
  struct Text {
    const wchar_t* name;
    std::wstring value;
  };
  const Text texts[] = {
      {L"DisplayName", L"Orvessa"},
      {L"DisplayVersion", ORVESSA_FILE_VERSION},
      {L"Publisher", ORVESSA_COMPANY},
      {L"DisplayIcon", folder + L"\\orvessa.exe"},
      {L"InstallLocation", folder},
      {L"UninstallString", L"\"" + folder + L"\\orvessa-uninstall.exe\" _?=" + folder},
      {L"QuietUninstallString", L"\"" + folder + L"\\orvessa-uninstall.exe\" /S _?=" + folder},
      {L"URLInfoAbout", SecureHomePage()},
      {L"HelpLink", SecureHomePage()},
      {L"URLUpdateInfo", SecureHomePage()},
      {L"Comments", ORVESSA_DESCRIPTION},
  };
  for (const Text& text : texts)
    EXPECT_EQ(RegText(kEntryKey, text.name).value_or(L"(missing)"), text.value)
        << fs::path(text.name).string();
  // The day of the installation, YYYYMMDD; an install just at midnight may
  // give either day.
  const auto install_date = RegText(kEntryKey, L"InstallDate").value_or(L"(missing)");
  EXPECT_TRUE(install_date == today_before || install_date == Today()) << fs::path(install_date);
  EXPECT_EQ(RegNumber(kEntryKey, L"NoModify"), 1u);
  EXPECT_EQ(RegNumber(kEntryKey, L"NoRepair"), 1u);
  // In KiB: at least the program file itself.
  EXPECT_GE(RegNumber(kEntryKey, L"EstimatedSize").value_or(0), fs::file_size(kExe) / 1024);
}

TEST_F(Installer, InstalledProgramStartsAndShowsItsWindow) {
  ASSERT_EQ(InstallSilently(kSetup), 0u);
  RunningProgram program;
  EXPECT_TRUE(program.ShowsItsWindow());
}

TEST_F(Installer, InstallOverAnOlderBuildReplacesItAndKeepsTheRememberedInputs) {
  ASSERT_EQ(InstallSilently(kOlderSetup), 0u);
  ASSERT_EQ(Bytes(InstalledExe()), Bytes(kOlderExe));
  PlantInputs();

  ASSERT_EQ(InstallSilently(kSetup), 0u);
  EXPECT_EQ(Bytes(InstalledExe()), Bytes(kExe));
  EXPECT_EQ(RegText(kEntryKey, L"DisplayVersion"), ORVESSA_FILE_VERSION);
  ExpectInputsKept();
}

TEST_F(Installer, SilentUninstallRemovesAllButTheRememberedInputs) {
  ASSERT_EQ(InstallSilently(kSetup), 0u);
  PlantInputs();

  Uninstall();
  EXPECT_FALSE(fs::exists(InstalledExe()));
  EXPECT_TRUE(WaitFor([] { return !fs::exists(InstallFolder()); })) << "the folder stayed";
  EXPECT_FALSE(fs::exists(Shortcut()));
  ExpectInputsKept();
}

TEST_F(Installer, SilentInstallWhileTheProgramRunsStopsAndChangesNothing) {
  ASSERT_EQ(InstallSilently(kOlderSetup), 0u);
  RunningProgram program;
  ASSERT_TRUE(program.ShowsItsWindow());

  const auto code = InstallSilently(kSetup);
  ASSERT_TRUE(code) << "the installer did not end";
  EXPECT_NE(*code, 0u);
  EXPECT_EQ(Bytes(InstalledExe()), Bytes(kOlderExe));
  EXPECT_EQ(RegText(kEntryKey, L"DisplayVersion"), kOlderVersion);
}

TEST_F(Installer, InstallWhileTheProgramRunsAsksToCloseItAndCancelChangesNothing) {
  ASSERT_EQ(InstallSilently(kOlderSetup), 0u);
  RunningProgram program;
  ASSERT_TRUE(program.ShowsItsWindow());

  Process setup(Quoted(kSetup));
  ASSERT_TRUE(setup.started());
  MessageBoxWindow box;
  box.process = setup.id();
  const bool asked = WaitFor([&] {
    box.window = nullptr;
    box.text.clear();
    EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&box));
    return box.window != nullptr;
  });
  if (!asked) setup.Kill();
  ASSERT_TRUE(asked) << "no question to the user";
  EXPECT_NE(box.text.find(L"Orvessa сейчас работает. Закройте её"), std::wstring::npos)
      << "the box says something else";

  PostMessageW(box.window, WM_COMMAND, IDCANCEL, 0);
  const auto code = setup.Wait();
  ASSERT_TRUE(code) << "the installer did not end";
  EXPECT_EQ(*code, 3u) << "not the README's code for a program that runs";
  EXPECT_EQ(Bytes(InstalledExe()), Bytes(kOlderExe));
  EXPECT_EQ(RegText(kEntryKey, L"DisplayVersion"), kOlderVersion);
}

TEST_F(Installer, TheRunningProgramHoldsItsMarkUntilItEnds) {
  ASSERT_EQ(InstallSilently(kSetup), 0u);
  ASSERT_FALSE(ProgramMarkedRunning());
  {
    RunningProgram program;
    ASSERT_TRUE(program.ShowsItsWindow());
    EXPECT_TRUE(ProgramMarkedRunning());
  }
  EXPECT_FALSE(ProgramMarkedRunning());
}

TEST_F(Installer, SilentInstallOverAProgramInUseStopsWithCode3AndChangesNothing) {
  for (const BlockerCase& blocker_case : kBlockers) {
    SCOPED_TRACE(blocker_case.name);
    ASSERT_EQ(InstallSilently(kOlderSetup), 0u);
    {
      const auto blocker = blocker_case.make();
      ASSERT_TRUE(blocker->InPlace());
      EXPECT_EQ(InstallSilently(kSetup), 3u);
      EXPECT_EQ(Bytes(InstalledExe()), Bytes(kOlderExe));
      EXPECT_EQ(RegText(kEntryKey, L"DisplayVersion"), kOlderVersion);
    }
    Uninstall();
  }
}

TEST_F(Installer, QuietUninstallOfAProgramInUseReturns3AndChangesNothing) {
  for (const BlockerCase& blocker_case : kBlockers) {
    SCOPED_TRACE(blocker_case.name);
    ASSERT_EQ(InstallSilently(kSetup), 0u);
    {
      const auto blocker = blocker_case.make();
      ASSERT_TRUE(blocker->InPlace());
      EXPECT_EQ(RunEntryCommand(L"QuietUninstallString"), 3u);
      EXPECT_EQ(Bytes(InstalledExe()), Bytes(kExe));
      EXPECT_TRUE(fs::exists(InstalledUninstaller()));
      EXPECT_TRUE(fs::exists(Shortcut()));
      EXPECT_TRUE(EntryExists());
    }
    Uninstall();
  }
}

TEST_F(Installer, UninstallCommandOfAProgramInUseAsksAndCancelReturns3) {
  ASSERT_EQ(InstallSilently(kSetup), 0u);
  WindowlessProgram program;
  ASSERT_TRUE(program.InPlace());

  const auto command = RegText(kEntryKey, L"UninstallString");
  ASSERT_TRUE(command);
  Process uninstaller(*command);
  ASSERT_TRUE(uninstaller.started());
  const auto box = WaitForDialogShowing(uninstaller.id(), L"Orvessa сейчас работает. Закройте её");
  if (!box) uninstaller.Kill();
  ASSERT_TRUE(box) << "no question to the user";
  PostMessageW(box->window, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(uninstaller.Wait(), 3u);
  EXPECT_EQ(Bytes(InstalledExe()), Bytes(kExe));
  EXPECT_TRUE(EntryExists());
}

TEST_F(Installer, RetryAfterTheProgramIsClosedGoesOnToTheWelcomePage) {
  for (const BlockerCase& blocker_case : kBlockers) {
    SCOPED_TRACE(blocker_case.name);
    ASSERT_EQ(InstallSilently(kOlderSetup), 0u);
    auto blocker = blocker_case.make();
    ASSERT_TRUE(blocker->InPlace());
    Process setup(Quoted(kSetup));
    ASSERT_TRUE(setup.started());
    const auto box = WaitForDialogShowing(setup.id(), blocker_case.question);
    EXPECT_TRUE(box) << "no question to the user";
    blocker.reset();
    if (box) {
      PostMessageW(box->window, WM_COMMAND, IDRETRY, 0);
      EXPECT_TRUE(WaitForDialogShowing(setup.id(), L"Orvessa будет обновлена с версии"))
          << "no welcome page after Retry";
    }
    setup.Kill();
    setup.Wait();
    Uninstall();
  }
}

TEST_F(Installer, InstallIntoAnotherFolderMovesTheInstallationThere) {
  ASSERT_EQ(InstallSilently(kOlderSetup), 0u);
  PlantInputs();

  ASSERT_EQ(RunToEnd(Quoted(kSetup) + L" /S /D=" + OtherFolder().wstring()), 0u);
  EXPECT_EQ(Bytes(OtherFolder() / L"orvessa.exe"), Bytes(kExe));
  EXPECT_FALSE(fs::exists(InstallFolder())) << "the old copy stayed";
  EXPECT_EQ(RegText(kEntryKey, L"InstallLocation"), OtherFolder().wstring());
  EXPECT_TRUE(fs::equivalent(ShortcutTarget(Shortcut()), OtherFolder() / L"orvessa.exe"));
  ExpectInputsKept();

  Uninstall();
  EXPECT_FALSE(fs::exists(OtherFolder()));
  EXPECT_FALSE(fs::exists(InstallFolder()));
}

TEST_F(Installer, SilentInstallOfAnOlderVersionOverANewerOneStopsWithCode4) {
  ASSERT_EQ(InstallSilently(kSetup), 0u);
  EXPECT_EQ(InstallSilently(kOlderSetup), 4u);
  EXPECT_EQ(Bytes(InstalledExe()), Bytes(kExe));
  EXPECT_EQ(RegText(kEntryKey, L"DisplayVersion"), ORVESSA_FILE_VERSION);
}

TEST_F(Installer, InstallOfAnOlderVersionOverANewerOneAsksFirst) {
  ASSERT_EQ(InstallSilently(kSetup), 0u);
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    Process setup(Quoted(kOlderSetup));
    ASSERT_TRUE(setup.started());
    const auto box = WaitForDialogShowing(
        setup.id(), std::wstring(L"Установлена более новая версия Orvessa: ") + ORVESSA_FILE_VERSION);
    if (!box) setup.Kill();
    ASSERT_TRUE(box) << "no question to the user";
    EXPECT_NE(box->text.find(std::wstring(L"более старой версией ") + kOlderVersion),
              std::wstring::npos);
    PostMessageW(box->window, WM_COMMAND, answer, 0);
    if (answer == IDNO) {
      EXPECT_EQ(setup.Wait(), 4u);
    } else {
      EXPECT_TRUE(WaitForDialogShowing(
          setup.id(), std::wstring(L"будет заменена более старой версией ") + kOlderVersion))
          << "no welcome page after yes";
      setup.Kill();
      setup.Wait();
    }
    EXPECT_EQ(Bytes(InstalledExe()), Bytes(kExe));
  }
}

TEST_F(Installer, WelcomePageNamesTheVersionAndAnUpgradeSaysFromWhichToWhich) {
  struct Case {
    const char* name;
    bool older_first;
    std::wstring text;
  };
  const Case cases[] = {
      {"first install", false, std::wstring(L"Версия: ") + ORVESSA_FILE_VERSION},
      {"upgrade", true,
       std::wstring(L"Orvessa будет обновлена с версии ") + kOlderVersion + L" до версии " +
           ORVESSA_FILE_VERSION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.older_first) {
      ASSERT_EQ(InstallSilently(kOlderSetup), 0u);
    }
    Process setup(Quoted(kSetup));
    ASSERT_TRUE(setup.started());
    const auto page = WaitForDialogShowing(setup.id(), c.text);
    EXPECT_TRUE(page) << "the welcome page says something else";
    // Nothing has been installed yet on the welcome page.
    setup.Kill();
    setup.Wait();
    if (EntryExists()) Uninstall();
  }
}

// --- What an installation leaves on disk, folder by folder -------------------

// The Unix path of a Windows path, as Wine maps it.
std::string UnixPath(const fs::path& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  const auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!to_unix) return {};
  char* unix_path = to_unix(path.c_str());
  if (!unix_path) return {};
  std::string result(unix_path);
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

// The Unix path of a file that need not be there yet, in a folder that is.
std::string UnixPathInFolder(const fs::path& file) {
  return UnixPath(file.parent_path()) + "/" + file.filename().string();
}

std::wstring Widened(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                  wide.data(), static_cast<int>(wide.size())));
  return wide;
}

// Runs a Unix shell command and returns its exit status. Under Wine a Unix
// program started by its Unix path runs natively, but its process handle
// cannot be waited on: the command writes its status into a file, and the
// file's appearance is the end of the wait. Symbolic links, which Wine 8 has
// no Windows call for, are made so.
std::optional<int> RunUnixShell(const std::string& command) {
  static int runs = 0;
  const fs::path status = fs::temp_directory_path() / ("unix-status-" + std::to_string(++runs));
  const fs::path written = fs::path(status).concat(L".done");
  fs::remove(status);
  fs::remove(written);
  const std::string status_unix = UnixPathInFolder(status);
  const std::string script =
      command + "; echo $? > '" + status_unix + "' && mv '" + status_unix + "' '" + status_unix + ".done'";
  Process shell(L"Z:\\bin\\sh -c \"" + Widened(script) + L"\"");
  if (!shell.started() || !WaitFor([&] { return fs::exists(written); })) return std::nullopt;
  std::ifstream in(written);
  int code = -1;
  in >> code;
  in.close();
  fs::remove(written);
  return code;
}

// A Unix symbolic link at `link` to the Unix path `target`, replacing one
// there; a dangling target is allowed.
void MakeUnixLink(const std::string& target, const std::string& link) {
  ASSERT_FALSE(target.empty());
  ASSERT_FALSE(link.empty());
  ASSERT_EQ(RunUnixShell("ln -sfn '" + target + "' '" + link + "'"), 0) << link;
}
// One shell for all of them: each costs a process start.
void RemoveUnixLinks(const std::vector<std::string>& links) {
  std::string command = "rm -f";
  for (const std::string& link : links) command += " '" + link + "'";
  EXPECT_EQ(RunUnixShell(command), 0);
}

// A second spelling of the installation folder: a symbolic link in drive_c.
const wchar_t* const kLinkedFolder = L"C:\\orvessa-link";
// UnixPath(C:\) is <prefix>/dosdevices/c:/, and c: links to ../drive_c.
std::string LinkedFolderUnixPath() { return UnixPath(L"C:\\") + "orvessa-link"; }
// And a second drive letter, O:, for drive_c, in the prefix's dosdevices.
std::string SecondDriveUnixPath() { return UnixPath(L"C:\\") + "../dosdevices/o:"; }
fs::path OnSecondDrive(const fs::path& folder) { return L"O:" + folder.wstring().substr(2); }

// Folders of the user's own, for /D=, and what the user keeps in them.
fs::path UserFolder() { return KnownFolder(FOLDERID_LocalAppData) / L"Astrology"; }
fs::path OtherFolderParent() { return OtherFolder().parent_path(); }
fs::path SecondOtherFolder() { return UserFolder() / L"Orvessa2"; }
const std::string kForeignUninstaller = "MZ another program's uninstaller";
const std::string kUsersNotes = "Список покупок: свечи, карты таро";

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::optional<DWORD> InstallInto(const fs::path& folder) {
  return RunToEnd(Quoted(kSetup) + L" /S /D=" + folder.wstring());
}

// The entry's quiet uninstall command with extra switches before "_?=".
std::optional<DWORD> QuietUninstallWith(const std::wstring& switches) {
  auto command = RegText(kEntryKey, L"QuietUninstallString");
  EXPECT_TRUE(command);
  if (!command) return std::nullopt;
  const auto in_place = command->find(L" _?=");
  EXPECT_NE(in_place, std::wstring::npos) << fs::path(*command);
  if (in_place == std::wstring::npos) return std::nullopt;
  command->insert(in_place, L" " + switches);
  return RunToEnd(*command);
}

// Whether the uninstaller's copy in the temporary folder still runs: it is a
// NSIS temporary file, ns*.tmp. Only then is all its removing done.
bool UninstallerCopyRuns() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W process{};
  process.dwSize = sizeof process;
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &process); more && !found;
       more = Process32NextW(snapshot, &process)) {
    const std::wstring name = fs::path(process.szExeFile).filename().wstring();
    found = name.size() > 6 && _wcsnicmp(name.c_str(), L"ns", 2) == 0 &&
            _wcsicmp(name.c_str() + name.size() - 4, L".tmp") == 0;
  }
  CloseHandle(snapshot);
  return found;
}

// The wait until the uninstaller's copy has done its part: the
// uninstaller's file is gone from the folder and the copy has ended, so
// whatever it removes is removed.
void WaitForTheUninstallersCopy(const std::optional<std::wstring>& folder) {
  if (folder) {
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(fs::path(*folder) / kUninstallerName); }))
        << "the uninstaller stayed";
  }
  EXPECT_TRUE(WaitFor([] { return !UninstallerCopyRuns(); })) << "the uninstaller's copy runs on";
}

// The quiet uninstall, then the wait for the uninstaller's copy.
std::optional<DWORD> QuietUninstallAndWait(const std::wstring& switches = L"") {
  const auto folder = RegText(kEntryKey, L"InstallLocation");
  const auto code = switches.empty() ? RunEntryCommand(L"QuietUninstallString")
                                     : QuietUninstallWith(switches);
  WaitForTheUninstallersCopy(folder);
  return code;
}

// The uninstaller in a folder, started silently in place by hand, as a user
// starts the one in a folder they have come across; then the wait for its
// copy.
std::optional<DWORD> UninstallerOfFolder(const fs::path& folder) {
  const auto code = RunToEnd(Quoted(folder / kUninstallerName) + L" /S _?=" + folder.wstring());
  WaitForTheUninstallersCopy(folder.wstring());
  return code;
}

// The folder spelt otherwise, as a user may type it for /D=: in capitals,
// with a doubled separator and a trailing one.
fs::path SpeltOtherwise(const fs::path& folder) {
  std::wstring spelt = folder.parent_path().wstring() + L"\\\\" + folder.filename().wstring() + L"\\";
  CharUpperBuffW(spelt.data(), static_cast<DWORD>(spelt.size()));
  return spelt;
}

// An on-access scanner in a folder (read_refusing_scanner.py, run natively):
// while it is in place, every read of a setup's fresh temporary files there is
// refused, so the setup's mark can be written but not read back.
class ScannerRefusingReads {
 public:
  explicit ScannerRefusingReads(const fs::path& folder) {
    std::error_code ignored;
    for (const fs::path& file : {Ready(), Stop(), Failed(), fs::path(Failed()).concat(L".part")})
      fs::remove(file, ignored);
    // Its complaint, if it cannot start, is what Failed() holds.
    const auto started = RunUnixShell(
        "python3 '" ORVESSA_READ_REFUSING_SCANNER "' '" + UnixPath(folder) + "' '" +
        UnixPathInFolder(Ready()) + "' '" + UnixPathInFolder(Stop()) + "' </dev/null >/dev/null 2>'" +
        UnixPathInFolder(Failed()) + ".part' || mv '" + UnixPathInFolder(Failed()) + ".part' '" +
        UnixPathInFolder(Failed()) + "' & true");
    in_place_ = started == 0 && WaitFor([] { return fs::exists(Ready()) || fs::exists(Failed()); }) &&
                fs::exists(Ready());
    if (!in_place_) complaint_ = Bytes(Failed());
  }
  ~ScannerRefusingReads() {
    WriteFile(Stop(), "");
    EXPECT_TRUE(WaitFor([] { return !fs::exists(Ready()); })) << "the scanner did not stop";
    std::error_code ignored;
    fs::remove(Stop(), ignored);
  }
  ScannerRefusingReads(const ScannerRefusingReads&) = delete;
  ScannerRefusingReads& operator=(const ScannerRefusingReads&) = delete;
  bool InPlace() const { return in_place_; }
  const std::string& Complaint() const { return complaint_; }

 private:
  static fs::path Ready() { return fs::temp_directory_path() / L"scanner-ready"; }
  static fs::path Stop() { return fs::temp_directory_path() / L"scanner-stop"; }
  static fs::path Failed() { return fs::temp_directory_path() / L"scanner-failed"; }
  bool in_place_ = false;
  std::string complaint_;
};

std::optional<DWORD> WhileAScannerRefusesReadsIn(const fs::path& folder,
                                                 const std::function<std::optional<DWORD>()>& run) {
  const ScannerRefusingReads scanner(folder);
  EXPECT_TRUE(scanner.InPlace()) << "no scanner (fanotify needs root): " << scanner.Complaint();
  if (!scanner.InPlace()) return std::nullopt;
  return run();
}

// A drive of its own, F:, too small for the setup: a tmpfs 2 MiB larger
// than the program, filled until only the given room is left, so that the
// setup's writes there fail partway as on a full disk. Mounting needs root,
// as ./test.sh runs.
class SmallFullDrive {
 public:
  explicit SmallFullDrive(uintmax_t free_kib) {
    const std::string drive = MountPoint();
    const uintmax_t size_kib = fs::file_size(kExe) / 1024 + 2048;
    const std::string free_bytes = std::to_string(free_kib * 1024);
    ready_ = RunUnixShell(
                 "mkdir -p '" + drive + "' && { ! mountpoint -q '" + drive + "' || umount '" + drive +
                 "'; } && mount -t tmpfs -o size=" + std::to_string(size_kib) + "k orvessa-small-drive '" +
                 drive + "' && fallocate -l $(( $(stat -f -c %a '" + drive + "') * $(stat -f -c %S '" +
                 drive + "') - " + free_bytes + " )) '" + drive + "/filler' && ln -sfn '" + drive + "' '" +
                 DriveLink() + "'") == 0;
  }
  ~SmallFullDrive() {
    EXPECT_EQ(RunUnixShell("rm -f '" + DriveLink() + "'; umount '" + MountPoint() + "' && rmdir '" +
                           MountPoint() + "'"),
              0);
  }
  SmallFullDrive(const SmallFullDrive&) = delete;
  SmallFullDrive& operator=(const SmallFullDrive&) = delete;
  bool Ready() const { return ready_; }
  static fs::path Root() { return L"F:\\"; }
  static fs::path Folder() { return L"F:\\Orvessa"; }

 private:
  // Beside the prefix's drive_c, as the second drive letter's link is.
  static std::string MountPoint() { return UnixPath(L"C:\\") + "../small-drive"; }
  static std::string DriveLink() { return UnixPath(L"C:\\") + "../dosdevices/f:"; }
  bool ready_ = false;
};

// The small drive as a case's surroundings, and the room it has left.
std::function<std::shared_ptr<void>()> SmallDriveWithRoom(uintmax_t free_kib) {
  return [free_kib] {
    auto drive = std::make_shared<SmallFullDrive>(free_kib);
    EXPECT_TRUE(drive->Ready()) << "no small drive (mounting a tmpfs needs root)";
    return drive;
  };
}

// The entry's interactive uninstaller, left on its confirm page (its start
// is behind it) until it is told to go on.
class UninstallerWaitingToConfirm {
 public:
  ~UninstallerWaitingToConfirm() {
    if (!process_) return;
    process_->Kill();
    process_->Wait();
  }
  bool Open() {
    const auto command = RegText(kEntryKey, L"UninstallString");
    if (!command) return false;
    process_ = std::make_unique<Process>(*command);
    HWND box = nullptr;
    if (!process_->started() ||
        !WaitFor([&] { return (box = FindButton(process_->id(), kRemoveInputsQuestion)) != nullptr; }))
      return false;
    window_ = GetAncestor(box, GA_ROOT);
    return true;
  }
  // Uninstall, then Close once the uninstall is done: its exit code.
  std::optional<DWORD> GoOn() {
    const HWND button = window_ ? GetDlgItem(window_, IDOK) : nullptr;
    if (!button) return std::nullopt;
    const std::wstring confirm = Text(button);
    // The main button, disabled while the uninstall runs, says "Close" after.
    if (!PressMainButton(window_) ||
        !WaitFor([&] { return IsWindowEnabled(button) && Text(button) != confirm; }) ||
        !PressMainButton(window_))
      return std::nullopt;
    return process_->Wait();
  }

 private:
  static std::wstring Text(HWND window) {
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return text;
  }
  std::unique_ptr<Process> process_;
  HWND window_ = nullptr;
};

// The remembered inputs' key, and the company's key above it.
const wchar_t* const kCompanyKey = L"Software\\Veltamir";
bool KeyExists(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// An installation as versions that named their uninstaller uninstall.exe
// left it: that file, an entry naming it and no CreatedFolders.
void MakeOldStyleInstallation() {
  ASSERT_EQ(InstallSilently(kOlderSetup), 0u);
  std::error_code failed;
  fs::rename(InstalledUninstaller(), InstallFolder() / L"uninstall.exe", failed);
  ASSERT_FALSE(failed) << failed.message();
  const std::wstring folder = InstallFolder().wstring();
  for (const auto& [name, command] :
       {std::pair{L"UninstallString", L"\"" + folder + L"\\uninstall.exe\" _?=" + folder},
        std::pair{L"QuietUninstallString", L"\"" + folder + L"\\uninstall.exe\" /S _?=" + folder}}) {
    const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kEntryKey, name, REG_SZ, command.c_str(), bytes),
              ERROR_SUCCESS);
  }
  ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, kEntryKey, L"CreatedFolders"), ERROR_SUCCESS);
}

// Whether two paths name one existing file; false, not an exception, when
// either is missing, so that one failed case does not end the table.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code missing;
  return fs::equivalent(a, b, missing) && !missing;
}

// A file that must be on disk afterwards, with these bytes (kAnyBytes for
// a file whose bytes are the build's, or a folder).
const std::string kAnyBytes = "\x01(any)";
struct Kept {
  std::wstring name;
  std::string bytes;
};
// A folder that must be there afterwards holding exactly these entries: no
// more (nothing of the setup's own left behind), no fewer.
struct FolderAfterwards {
  fs::path folder;
  std::vector<Kept> entries;
};
// One command of a case and the exit code it must give.
struct Step {
  const char* what;
  std::function<std::optional<DWORD>()> run;
  DWORD code;
};
struct DiskCase {
  const char* name;
  std::function<void()> arrange;
  std::vector<Step> steps;
  std::vector<FolderAfterwards> folders;
  // Must not be there afterwards.
  std::vector<fs::path> gone;
  // What else must hold afterwards: the entry, the remembered inputs.
  std::function<void()> check;
  // What surrounds the whole case (a small drive), held until it is checked.
  std::function<std::shared_ptr<void>()> surroundings = nullptr;
};

std::vector<Kept> NewCopy(std::vector<Kept> others = {}) {
  others.push_back({L"orvessa.exe", Bytes(kExe)});
  others.push_back({kUninstallerName, kAnyBytes});
  return others;
}
std::vector<Kept> OlderCopy() { return {{L"orvessa.exe", Bytes(kOlderExe)}, {kUninstallerName, kAnyBytes}}; }

// Whatever a case left: the installation, the links, the user's folders.
void ClearTheMachine() {
  if (EntryExists()) RunEntryCommand(L"QuietUninstallString");
  RemoveUnixLinks({LinkedFolderUnixPath(), SecondDriveUnixPath()});
  RegDeleteTreeW(HKEY_CURRENT_USER, kEntryKey);
  RegDeleteTreeW(HKEY_CURRENT_USER, kCompanyKey);
  std::error_code ignored;
  WaitFor([&] {
    fs::remove_all(UserFolder(), ignored);
    fs::remove_all(InstallFolder().parent_path(), ignored);
    return !fs::exists(UserFolder()) && !fs::exists(InstallFolder());
  });
}

std::vector<DiskCase> DiskCases() {
  const std::wstring install_folder = InstallFolder().wstring();
  // A reinstall in place by another path: the entry keeps its path, and its
  // quiet uninstall works.
  const auto reinstalled_in_place = [install_folder] {
    EXPECT_EQ(RegText(kEntryKey, L"InstallLocation"), install_folder);
    EXPECT_EQ(RegText(kEntryKey, L"DisplayVersion"), ORVESSA_FILE_VERSION);
    EXPECT_TRUE(SameFile(ShortcutTarget(Shortcut()), InstalledExe()));
    EXPECT_EQ(QuietUninstallAndWait(), 0u);
    EXPECT_FALSE(fs::exists(InstallFolder())) << "the quiet uninstall did not remove it";
  };
  // A setup that failed: the older copy is where it was, with its entry, its
  // shortcut and the remembered inputs, and its uninstall works.
  const auto older_copy_stays_and_works = [install_folder] {
    EXPECT_EQ(RegText(kEntryKey, L"InstallLocation"), install_folder);
    EXPECT_EQ(RegText(kEntryKey, L"DisplayVersion"), kOlderVersion);
    EXPECT_TRUE(SameFile(ShortcutTarget(Shortcut()), InstalledExe()));
    ExpectInputsKept();
    EXPECT_EQ(QuietUninstallAndWait(), 0u);
    EXPECT_FALSE(fs::exists(InstallFolder()));
  };
  // The installed copy, by its entry and its shortcut, is the one in the
  // folder, and its uninstall removes it.
  const auto installed_in = [](const fs::path& folder) {
    return [folder] {
      EXPECT_EQ(RegText(kEntryKey, L"InstallLocation"), folder.wstring());
      EXPECT_TRUE(SameFile(ShortcutTarget(Shortcut()), folder / L"orvessa.exe"));
      EXPECT_EQ(QuietUninstallAndWait(), 0u);
      EXPECT_FALSE(fs::exists(folder)) << "the quiet uninstall did not remove it";
    };
  };
  const Step install{"setup /S", [] { return InstallSilently(kSetup); }, 0};
  const Step install_older{"older setup /S", [] { return InstallSilently(kOlderSetup); }, 0};
  const Step uninstall{"quiet uninstall", [] { return QuietUninstallAndWait(); }, 0};
  // The setup into a folder while a scanner in the installed folder refuses
  // reads of the setup's fresh files there.
  const auto into_beside_a_scanner = [](const char* what, const fs::path& folder, DWORD code) {
    return Step{what,
                [folder] {
                  return WhileAScannerRefusesReadsIn(InstallFolder(), [&] { return InstallInto(folder); });
                },
                code};
  };
  // The setup into a small drive with the given room left: it stops, and
  // nothing of its own is left on the drive, not even a folder.
  const auto into_full_drive = [=](const char* name, uintmax_t free_kib) {
    return DiskCase{name,
                    [] { PlantInputs(); },
                    {install_older,
                     {"setup /S /D=F:\\Orvessa", [] { return InstallInto(SmallFullDrive::Folder()); }, 5}},
                    {{InstallFolder(), OlderCopy()}, {SmallFullDrive::Root(), {{L"filler", kAnyBytes}}}},
                    {SmallFullDrive::Folder()},
                    older_copy_stays_and_works,
                    SmallDriveWithRoom(free_kib)};
  };
  const uintmax_t program_kib = fs::file_size(kExe) / 1024;
  const auto first_uninstaller = std::make_shared<UninstallerWaitingToConfirm>();
  return {
      {"reinstall through a symbolic link in drive_c",
       [] {
         // Dangling until the first installation makes the folder.
         MakeUnixLink(UnixPath(KnownFolder(FOLDERID_LocalAppData)) + "/Programs/Orvessa",
                      LinkedFolderUnixPath());
       },
       {install_older, {"setup /S /D=C:\\orvessa-link", [] { return InstallInto(kLinkedFolder); }, 0}},
       {{InstallFolder(), NewCopy()}},
       {},
       reinstalled_in_place},
      {"reinstall through a second drive letter",
       [] { MakeUnixLink(UnixPath(L"C:\\"), SecondDriveUnixPath()); },
       {install_older,
        {"setup /S /D=O:\\...", [] { return InstallInto(OnSecondDrive(InstallFolder())); }, 0}},
       {{InstallFolder(), NewCopy()}},
       {},
       reinstalled_in_place},
      // A scanner or a sync client may hold the setup's fresh mark so that it
      // cannot be read back: the folder is told by its path, or not at all.
      {"an upgrade in place, by the path spelt otherwise (case, separators), while a scanner refuses reads",
       {},
       {install_older,
        into_beside_a_scanner("setup /S /D=<the folder in capitals, a doubled and a trailing separator>",
                              SpeltOtherwise(InstallFolder()), 0)},
       {{InstallFolder(), NewCopy()}},
       {},
       reinstalled_in_place},
      {"an upgrade through a second drive letter while a scanner refuses reads: stops, nothing lost",
       [] {
         PlantInputs();
         MakeUnixLink(UnixPath(L"C:\\"), SecondDriveUnixPath());
       },
       {install_older, into_beside_a_scanner("setup /S /D=O:\\...", OnSecondDrive(InstallFolder()), 5)},
       {{InstallFolder(), OlderCopy()}},
       {},
       older_copy_stays_and_works},
      {"a folder that cannot be made: the installed copy stays and works",
       [] { PlantInputs(); },
       {install_older, {"setup /S /D=Z:\\proc\\Orvessa", [] { return InstallInto(L"Z:\\proc\\Orvessa"); }, 5}},
       {{InstallFolder(), OlderCopy()}},
       {L"Z:\\proc\\Orvessa"},
       older_copy_stays_and_works},
      // A full disk: the setup's folder goes with what it wrote there.
      into_full_drive("a full drive with no room left: nothing of the new copy stays", 0),
      into_full_drive("a full drive with room for the program but not the uninstaller: nothing of the new copy stays",
                      program_kib + 64),
      // The program is in place there before the uninstaller's move fails.
      {"a folder where the uninstaller cannot be written: nothing of the new copy stays",
       [] { fs::create_directories(OtherFolder() / kUninstallerName); },
       {install_older, {"setup /S /D=<folder>", [] { return InstallInto(OtherFolder()); }, 5}},
       {{InstallFolder(), OlderCopy()}, {OtherFolder(), {{kUninstallerName, kAnyBytes}}}},
       {},
       [=] { EXPECT_EQ(RegText(kEntryKey, L"InstallLocation"), install_folder); }},
      {"an existing empty folder stays after the uninstall",
       [] { fs::create_directories(OtherFolder()); },
       {{"setup /S /D=<empty folder>", [] { return InstallInto(OtherFolder()); }, 0}, uninstall},
       {{OtherFolder(), {}}},
       {},
       {}},
      {"an existing empty folder stays after a move to another folder",
       [] { fs::create_directories(OtherFolder()); },
       {{"setup /S /D=<empty folder>", [] { return InstallInto(OtherFolder()); }, 0},
        {"setup /S /D=<another folder>", [] { return InstallInto(SecondOtherFolder()); }, 0}},
       {{OtherFolder(), {}}, {SecondOtherFolder(), NewCopy()}},
       {},
       [] { EXPECT_EQ(RegText(kEntryKey, L"InstallLocation"), SecondOtherFolder().wstring()); }},
      {"folders the setup made go, while empty, with the move",
       {},
       {{"setup /S /D=<new folder>", [] { return InstallInto(OtherFolder()); }, 0},
        {"setup /S /D=<default folder>", [] { return InstallInto(InstallFolder()); }, 0}},
       {{InstallFolder(), NewCopy()}},
       {OtherFolder(), OtherFolderParent()},
       {}},
      // An uninstaller elsewhere than the entry's folder removes only its own
      // files; the entry and the shortcut are the installed copy's.
      {"a move while the old uninstaller is held open; that uninstaller then removes only its own files",
       {},
       {install_older,
        {"setup /S /D=<new folder>, the old uninstaller held open",
         [] {
           const FileHeldOpen held(InstalledUninstaller());
           EXPECT_TRUE(held.InPlace());
           return InstallInto(OtherFolder());
         },
         0},
        {"the old folder's uninstaller /S", [] { return UninstallerOfFolder(InstallFolder()); }, 0}},
       {{OtherFolder(), NewCopy()}, {InstallFolder(), {}}},
       {},
       installed_in(OtherFolder())},
      {"the uninstaller in a copy of the installed folder removes only its own files",
       {},
       {install,
        {"the folder copied",
         [] {
           std::error_code failed;
           fs::create_directories(OtherFolderParent(), failed);
           fs::copy(InstallFolder(), OtherFolder(), fs::copy_options::recursive, failed);
           EXPECT_FALSE(failed) << failed.message();
           return std::optional<DWORD>(0);
         },
         0},
        {"the copy's uninstaller /S", [] { return UninstallerOfFolder(OtherFolder()); }, 0}},
       {{InstallFolder(), NewCopy()}, {OtherFolder(), {}}},
       {},
       installed_in(InstallFolder())},
      {"the uninstaller started through a second drive letter removes the whole installation",
       [] { MakeUnixLink(UnixPath(L"C:\\"), SecondDriveUnixPath()); },
       {install,
        {"the uninstaller through O: /S",
         [] { return UninstallerOfFolder(OnSecondDrive(InstallFolder())); }, 0}},
       {},
       {InstallFolder(), Shortcut()},
       [] { EXPECT_FALSE(EntryExists()); }},
      {"a folder with another program's uninstall.exe and a file of the user's",
       [] {
         WriteFile(OtherFolder() / L"uninstall.exe", kForeignUninstaller);
         WriteFile(OtherFolder() / L"Заметки.txt", kUsersNotes);
       },
       {{"setup /S /D=<folder>", [] { return InstallInto(OtherFolder()); }, 0},
        {"setup /S /D=<same folder> again", [] { return InstallInto(OtherFolder()); }, 0},
        uninstall},
       {{OtherFolder(), {{L"uninstall.exe", kForeignUninstaller}, {L"Заметки.txt", kUsersNotes}}}},
       {},
       {}},
      {"an upgrade of an installation with the old uninstall.exe",
       [] {},
       {{"old-style installation", [] {
           MakeOldStyleInstallation();
           return std::optional<DWORD>(0);
         }, 0},
        {"setup /S", [] { return InstallSilently(kSetup); }, 0}},
       {{InstallFolder(), NewCopy()}},
       {InstallFolder() / L"uninstall.exe"},
       [=] {
         EXPECT_EQ(RegText(kEntryKey, L"UninstallString"),
                   L"\"" + install_folder + L"\\orvessa-uninstall.exe\" _?=" + install_folder);
       }},
      {"EstimatedSize beside a large file of the user's",
       [] {
         fs::create_directories(OtherFolder());
         std::ofstream(OtherFolder() / L"фильм.avi", std::ios::binary).close();
         fs::resize_file(OtherFolder() / L"фильм.avi", 50u << 20);
       },
       {{"setup /S /D=<folder>", [] { return InstallInto(OtherFolder()); }, 0}},
       {{OtherFolder(), NewCopy({{L"фильм.avi", kAnyBytes}})}},
       {},
       [] {
         // In KiB, rounded up: the program and the uninstaller, nothing else.
         std::error_code missing;
         const auto written = fs::file_size(OtherFolder() / L"orvessa.exe", missing) +
                              fs::file_size(OtherFolder() / kUninstallerName, missing);
         ASSERT_FALSE(missing) << "a file is missing";
         EXPECT_EQ(RegNumber(kEntryKey, L"EstimatedSize"), (written + 1023) / 1024);
       }},
      {"two uninstallers at once: the one that goes on second still removes the folders",
       {},
       {install,
        {"an uninstaller on its confirm page, and a quiet uninstall beside it",
         [first_uninstaller]() -> std::optional<DWORD> {
           if (!first_uninstaller->Open()) return std::nullopt;
           return RunEntryCommand(L"QuietUninstallString");
         },
         0},
        {"the first uninstaller goes on", [first_uninstaller] { return first_uninstaller->GoOn(); }, 0}},
       {},
       {InstallFolder(), Shortcut()},
       [] { EXPECT_FALSE(EntryExists()); }},
      {"the remembered inputs stay after a silent uninstall",
       [] { PlantInputs(); },
       {{"setup /S", [] { return InstallSilently(kSetup); }, 0}, uninstall},
       {},
       {InstallFolder()},
       [] { ExpectInputsKept(); }},
      {"the remembered inputs go with the switch, and the company's key when it is empty",
       [] { PlantInputs(); },
       {{"setup /S", [] { return InstallSilently(kSetup); }, 0},
        {"quiet uninstall /REMOVE-INPUTS", [] { return QuietUninstallAndWait(L"/REMOVE-INPUTS"); }, 0}},
       {},
       {InstallFolder()},
       [] {
         EXPECT_FALSE(KeyExists(kInputsKey));
         EXPECT_FALSE(KeyExists(kCompanyKey));
       }},
      {"the switch leaves the company's key when something else is in it",
       [] {
         PlantInputs();
         const wchar_t value[] = L"1";
         ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Veltamir\\Другая программа",
                                   L"Параметр", REG_SZ, value, sizeof value),
                   ERROR_SUCCESS);
       },
       {{"setup /S", [] { return InstallSilently(kSetup); }, 0},
        {"quiet uninstall /REMOVE-INPUTS", [] { return QuietUninstallAndWait(L"/REMOVE-INPUTS"); }, 0}},
       {},
       {InstallFolder()},
       [] {
         EXPECT_FALSE(KeyExists(kInputsKey));
         EXPECT_EQ(RegText(L"Software\\Veltamir\\Другая программа", L"Параметр"), L"1");
       }},
  };
}

void ExpectFolderHolds(const FolderAfterwards& expected) {
  SCOPED_TRACE(expected.folder.string());
  ASSERT_TRUE(fs::is_directory(expected.folder)) << "the folder is gone";
  std::set<std::wstring> found;
  std::error_code unreadable;
  for (const auto& entry : fs::directory_iterator(expected.folder, unreadable))
    found.insert(entry.path().filename().wstring());
  EXPECT_FALSE(unreadable) << unreadable.message();
  std::set<std::wstring> wanted;
  for (const Kept& kept : expected.entries) {
    wanted.insert(kept.name);
    const fs::path path = expected.folder / kept.name;
    EXPECT_TRUE(fs::exists(path)) << path.string() << " is gone";
    // Compared whole, but not printed: a program's bytes say nothing.
    if (kept.bytes != kAnyBytes) {
      EXPECT_TRUE(Bytes(path) == kept.bytes) << path.string() << " changed";
    }
  }
  for (const auto& name : found)
    EXPECT_TRUE(wanted.count(name)) << fs::path(name).string() << " was left behind";
}

TEST_F(Installer, EachCaseLeavesOnDiskWhatItMust) {
  ClearTheMachine();
  for (const DiskCase& disk_case : DiskCases()) {
    SCOPED_TRACE(disk_case.name);
    {
      const auto surroundings = disk_case.surroundings ? disk_case.surroundings() : nullptr;
      if (disk_case.arrange) disk_case.arrange();
      for (const Step& step : disk_case.steps)
        EXPECT_EQ(step.run(), step.code) << step.what;
      for (const FolderAfterwards& folder : disk_case.folders) ExpectFolderHolds(folder);
      for (const fs::path& path : disk_case.gone)
        EXPECT_TRUE(WaitFor([&] { return !fs::exists(path); })) << path.string() << " stayed";
      if (disk_case.check) disk_case.check();
    }
    // Inside the case's own trace: a case that leaves a broken entry fails
    // under its own name, not under the next one's.
    ClearTheMachine();
  }
}

TEST_F(Installer, UninstallerOffersToRemoveTheRememberedInputsUntickedByDefault) {
  const std::wstring question = kRemoveInputsQuestion;
  for (const bool tick : {false, true}) {
    SCOPED_TRACE(tick ? "ticked" : "left as it is");
    ASSERT_EQ(InstallSilently(kSetup), 0u);
    PlantInputs();
    const auto command = RegText(kEntryKey, L"UninstallString");
    ASSERT_TRUE(command);
    Process uninstaller(*command);
    ASSERT_TRUE(uninstaller.started());
    const EndsWithTheTest ends(uninstaller);
    HWND box = nullptr;
    const bool shown = WaitFor([&] { return (box = FindButton(uninstaller.id(), question)) != nullptr; });
    ASSERT_TRUE(shown) << "no check box";
    // The page and its box go once the uninstall runs; the window stays.
    const HWND window = GetAncestor(box, GA_ROOT);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    if (tick) {
      SendMessageW(box, BM_CLICK, 0, 0);
      EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    }
    ASSERT_TRUE(PressMainButton(window)) << "no Uninstall button";
    EXPECT_TRUE(WaitFor([] { return !EntryExists(); })) << "not uninstalled";
    ASSERT_TRUE(PressMainButton(window)) << "no Close button";
    EXPECT_EQ(uninstaller.Wait(), 0u);
    EXPECT_TRUE(WaitFor([] { return !fs::exists(InstallFolder()); })) << "the folder stayed";
    if (tick) {
      EXPECT_FALSE(KeyExists(kInputsKey));
      EXPECT_FALSE(KeyExists(kCompanyKey));
    } else {
      ExpectInputsKept();
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kCompanyKey);
  }
}

// The setup over the older version, run as a user runs it with /D=<folder>:
// past its welcome page, to the first box it shows beside its own window.
class InteractiveUpgradeInto {
 public:
  explicit InteractiveUpgradeInto(const fs::path& folder)
      : process_(Quoted(kSetup) + L" /D=" + folder.wstring()) {}
  ~InteractiveUpgradeInto() {
    process_.Kill();
    process_.Wait();
  }
  // Install pressed on the welcome page, the first box that the setup shows
  // then; nullopt when none comes.
  std::optional<MessageBoxWindow> FirstBoxAfterTheWelcomePage() {
    if (!process_.started()) return std::nullopt;
    const auto welcome = WaitForDialogShowing(process_.id(), L"Orvessa будет обновлена с версии");
    if (!welcome || !PressMainButton(welcome->window)) return std::nullopt;
    window_ = welcome->window;
    MessageBoxWindow box;
    box.process = process_.id();
    box.other_than = window_;
    const bool shown = WaitFor([&] {
      box.window = nullptr;
      box.text.clear();
      EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&box));
      return box.window != nullptr;
    });
    if (!shown) return std::nullopt;
    return box;
  }
  // "Готово" on the finish page, with "Запустить Orvessa" unticked.
  bool FinishWithoutStartingTheProgram() {
    HWND run = nullptr;
    if (!WaitFor([&] { return (run = FindButton(process_.id(), L"&Запустить Orvessa")) != nullptr; }))
      return false;
    SendMessageW(run, BM_SETCHECK, BST_UNCHECKED, 0);
    return PressMainButton(window_);
  }
  std::optional<DWORD> Wait() const { return process_.Wait(); }

 private:
  Process process_;
  HWND window_ = nullptr;
};

TEST_F(Installer, InstallIntoAFolderThatCannotBeWrittenSaysSoAndKeepsTheInstalledCopy) {
  ASSERT_EQ(InstallSilently(kOlderSetup), 0u);
  InteractiveUpgradeInto setup(L"Z:\\proc\\Orvessa");
  const auto box = setup.FirstBoxAfterTheWelcomePage();
  ASSERT_TRUE(box) << "no message about the failed write";
  EXPECT_NE(box->text.find(L"Не удалось записать Orvessa в папку"), std::wstring::npos)
      << fs::path(box->text).string();
  EXPECT_NE(box->text.find(L"Orvessa, установленная раньше, осталась на месте и работает"),
            std::wstring::npos)
      << fs::path(box->text).string();
  PostMessageW(box->window, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(setup.Wait(), 5u);
  EXPECT_EQ(Bytes(InstalledExe()), Bytes(kOlderExe));
  EXPECT_EQ(RegText(kEntryKey, L"DisplayVersion"), kOlderVersion);
  EXPECT_EQ(RegText(kEntryKey, L"InstallLocation"), InstallFolder().wstring());
}

// Whatever keeps an interactive setup from doing all it would, its own
// message says, in the first box shown (no box of NSIS's own before it),
// and the exit code is the README's.
TEST_F(Installer, AnInteractiveSetupSaysInItsOwnWordsWhatItCouldNotDo) {
  struct Case {
    const char* name;
    // What surrounds the run, held until it is checked.
    std::function<std::shared_ptr<void>()> surroundings;
    fs::path folder;
    std::vector<std::wstring> says;
    DWORD code;
    std::function<void()> check;
  };
  const auto older_copy_stays = [] {
    ExpectFolderHolds({InstallFolder(), OlderCopy()});
    EXPECT_EQ(RegText(kEntryKey, L"DisplayVersion"), kOlderVersion);
    EXPECT_EQ(RegText(kEntryKey, L"InstallLocation"), InstallFolder().wstring());
    EXPECT_TRUE(SameFile(ShortcutTarget(Shortcut()), InstalledExe()));
  };
  const std::wstring older_copy_works = L"Orvessa, установленная раньше, осталась на месте и работает";
  const Case cases[] = {
      {"a full drive",
       SmallDriveWithRoom(0),
       SmallFullDrive::Folder(),
       {L"Не удалось записать Orvessa в папку", SmallFullDrive::Folder().wstring(), older_copy_works},
       5,
       [=] {
         older_copy_stays();
         EXPECT_FALSE(fs::exists(SmallFullDrive::Folder())) << "the setup's folder stayed";
       }},
      {"a mark that a scanner keeps from being read",
       [] {
         MakeUnixLink(UnixPath(L"C:\\"), SecondDriveUnixPath());
         auto scanner = std::make_shared<ScannerRefusingReads>(InstallFolder());
         EXPECT_TRUE(scanner->InPlace()) << "no scanner (fanotify needs root): " << scanner->Complaint();
         return scanner;
       },
       OnSecondDrive(InstallFolder()),
       {L"Не удалось прочитать файл в папке установленной Orvessa", older_copy_works},
       5,
       older_copy_stays},
      {"an old uninstaller that the move cannot delete",
       [] {
         auto held = std::make_shared<FileHeldOpen>(InstalledUninstaller());
         EXPECT_TRUE(held->InPlace());
         return held;
       },
       OtherFolder(),
       {L"Orvessa перенесена в папку", OtherFolder().wstring(),
        L"Прежнюю программу удаления не удалось удалить", InstalledUninstaller().wstring()},
       0,
       [] {
         ExpectFolderHolds({OtherFolder(), NewCopy()});
         ExpectFolderHolds({InstallFolder(), {{kUninstallerName, kAnyBytes}}});
         EXPECT_EQ(RegText(kEntryKey, L"InstallLocation"), OtherFolder().wstring());
       }},
  };
  ClearTheMachine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(InstallSilently(kOlderSetup), 0u);
    {
      const auto surroundings = c.surroundings();
      InteractiveUpgradeInto setup(c.folder);
      const auto box = setup.FirstBoxAfterTheWelcomePage();
      EXPECT_TRUE(box) << "no box";
      if (box) {
        for (const std::wstring& part : c.says)
          EXPECT_NE(box->text.find(part), std::wstring::npos)
              << fs::path(part).string() << " not in " << fs::path(box->text).string();
        PostMessageW(box->window, WM_COMMAND, IDOK, 0);
        if (c.code == 0) {
          EXPECT_TRUE(setup.FinishWithoutStartingTheProgram()) << "no finish page";
        }
        EXPECT_EQ(setup.Wait(), c.code);
      }
      c.check();
    }
    ClearTheMachine();
  }
}

// Cancel on the first page: the setup asks whether to stop (its abort
// warning), the uninstaller stops at once; both end with 1, nothing changed.
TEST_F(Installer, CancelAtTheFirstPageReturns1AndChangesNothing) {
  struct Case {
    const char* name;
    std::function<std::optional<std::wstring>()> command;
    bool asks_first;
  };
  const Case cases[] = {
      {"setup", [] { return std::optional(Quoted(kSetup)); }, true},
      {"uninstaller", [] { return RegText(kEntryKey, L"UninstallString"); }, false},
  };
  ASSERT_EQ(InstallSilently(kOlderSetup), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto command = c.command();
    ASSERT_TRUE(command);
    Process process(*command);
    ASSERT_TRUE(process.started());
    const EndsWithTheTest ends(process);
    MessageBoxWindow page;
    page.process = process.id();
    ASSERT_TRUE(WaitFor([&] {
      page.window = nullptr;
      EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&page));
      return page.window && GetDlgItem(page.window, IDCANCEL);
    })) << "no first page";
    PostMessageW(page.window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page.window, IDCANCEL)));
    if (c.asks_first) {
      MessageBoxWindow question;
      question.process = process.id();
      ASSERT_TRUE(WaitFor([&] {
        question.window = nullptr;
        EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&question));
        return question.window && question.window != page.window;
      })) << "no question whether to stop";
      PostMessageW(question.window, WM_COMMAND, IDYES, 0);
    }
    EXPECT_EQ(process.Wait(), 1u);
    EXPECT_EQ(Bytes(InstalledExe()), Bytes(kOlderExe));
    EXPECT_TRUE(fs::exists(InstalledUninstaller()));
    EXPECT_EQ(RegText(kEntryKey, L"DisplayVersion"), kOlderVersion);
  }
}

// A setup damaged on its way (a byte of its data changed) fails its own
// integrity check at start: 2, and nothing installed.
TEST_F(Installer, DamagedSetupReturns2AndInstallsNothing) {
  std::string bytes = Bytes(kSetup);
  ASSERT_GT(bytes.size(), 4096u);
  bytes[bytes.size() / 2] ^= 0x5A;
  const fs::path damaged = fs::temp_directory_path() / L"orvessa-damaged-setup.exe";
  WriteFile(damaged, bytes);
  EXPECT_EQ(RunToEnd(Quoted(damaged) + L" /S"), 2u);
  EXPECT_FALSE(EntryExists());
  EXPECT_FALSE(fs::exists(InstalledExe()));
  fs::remove(damaged);
}

// The FileDescription of a program file, as Explorer's details show it.
std::wstring FileDescription(const fs::path& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  std::vector<char> record(size);
  if (!size || !GetFileVersionInfoW(file.c_str(), 0, size, record.data())) return {};
  struct Translation {
    WORD language;
    WORD code_page;
  }* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof *translation)
    return {};
  wchar_t key[64];
  swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\FileDescription", translation->language,
           translation->code_page);
  wchar_t* text = nullptr;
  if (!VerQueryValueW(record.data(), key, reinterpret_cast<void**>(&text), &length)) return {};
  return text;
}

TEST_F(Installer, TheUninstallerDescribesItselfAsTheUninstaller) {
  ASSERT_EQ(InstallSilently(kSetup), 0u);
  EXPECT_EQ(FileDescription(InstalledUninstaller()), L"Удаление Orvessa");
  EXPECT_EQ(FileDescription(kSetup), L"Установка Orvessa");
}

TEST(Setup, IsDpiAwareAndHasItsIconInEverySizeFrom16To256) {
  const ProgramResources setup(kSetup);
  const std::string manifest = setup.First(RT_MANIFEST);
  ASSERT_FALSE(manifest.empty());
  // <dpiAware xmlns="...">true</dpiAware>, the system-aware setting.
  const auto dpi_aware = manifest.find("<dpiAware");
  ASSERT_NE(dpi_aware, std::string::npos) << manifest;
  EXPECT_EQ(manifest.substr(manifest.find('>', dpi_aware) + 1, 4), "true") << manifest;

  const std::string group = setup.First(RT_GROUP_ICON);
  ASSERT_GE(group.size(), 6u);
  std::vector<int> sizes;
  const int count = static_cast<unsigned char>(group[4]) | static_cast<unsigned char>(group[5]) << 8;
  for (int i = 0; i < count && 6 + 14 * i + 14 <= static_cast<int>(group.size()); ++i) {
    const int width = static_cast<unsigned char>(group[6 + 14 * i]);
    sizes.push_back(width == 0 ? 256 : width);
  }
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end()) << size << " px";
}

}  // namespace
