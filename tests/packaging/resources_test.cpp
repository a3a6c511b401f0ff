// Reads the resources of the built orvessa.exe the way Windows and Explorer
// do: the exe is mapped as a data file (nothing of it runs), the version
// record comes through GetFileVersionInfoW and VerQueryValueW, the icon,
// bitmaps and manifest through FindResourceW.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Given by the build: the path of orvessa.exe as Wine sees it.
const wchar_t* const kExePath = ORVESSA_EXE_PATH;

const std::wstring kDescription =
    L"\u0410\u0441\u0442\u0440\u043e\u043b\u043e\u0433\u0438\u0447\u0435\u0441\u043a\u043e\u0435 "
    L"\u043f\u0440\u0435\u0434\u0441\u043a\u0430\u0437\u0430\u043d\u0438\u0435 "
    L"\u043b\u044e\u0431\u0432\u0438 \u0438 "
    L"\u0441\u043e\u0432\u043c\u0435\u0441\u0442\u0438\u043c\u043e\u0441\u0442\u044c "
    L"\u043f\u043e \u0438\u043c\u0435\u043d\u0438";  // "Астрологическое предсказание любви и совместимость по имени"

class ExeResources : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExW(kExePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << "cannot open the exe, error " << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // The bytes of one resource, empty when it is missing.
  std::string_view Resource(const wchar_t* type, const wchar_t* name) const {
    HRSRC found = FindResourceW(module_, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module_, found);
    if (!loaded) return {};
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(module_, found)};
  }

  HMODULE module_ = nullptr;
};

class VersionRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(kExePath, &ignored);
    ASSERT_GT(size, 0u) << "no version record, error " << GetLastError();
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(kExePath, 0, size, data_.data()));
  }

  // A string entry of the Russian block, or nullopt-like marker when absent.
  bool Entry(const wchar_t* name, std::wstring& out) {
    std::wstring path = std::wstring(L"\\StringFileInfo\\041904E3\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), path.c_str(), &value, &length)) return false;
    out.assign(static_cast<const wchar_t*>(value), length);
    while (!out.empty() && out.back() == L'\0') out.pop_back();
    return true;
  }

  std::wstring Text(const wchar_t* name) {
    std::wstring out;
    EXPECT_TRUE(Entry(name, out)) << "missing entry";
    return out;
  }

  std::vector<char> data_;
};

// The project's version, as the top of CMakeLists.txt sets it for every
// release: the record must carry it, part for part.
TEST_F(VersionRecord, FixedVersionsAreTheProjectVersion) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD major_minor = MAKELONG(ORVESSA_VERSION_MINOR, ORVESSA_VERSION_MAJOR);
  const DWORD patch_tweak = MAKELONG(ORVESSA_VERSION_TWEAK, ORVESSA_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, major_minor);
  EXPECT_EQ(fixed->dwFileVersionLS, patch_tweak);
  EXPECT_EQ(fixed->dwProductVersionMS, major_minor);
  EXPECT_EQ(fixed->dwProductVersionLS, patch_tweak);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(VersionRecord, IsRussianInCodePage1251) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  const auto* words = static_cast<const WORD*>(value);
  EXPECT_EQ(words[0], 0x0419);
  EXPECT_EQ(words[1], 1251);
}

TEST_F(VersionRecord, TextsReadAsExplorerShowsThem) {
  EXPECT_EQ(Text(L"FileDescription"), kDescription);
  EXPECT_EQ(Text(L"Comments"), kDescription);
  EXPECT_EQ(Text(L"FileVersion"), ORVESSA_FILE_VERSION);
  EXPECT_EQ(Text(L"ProductVersion"), L"1.5");
  EXPECT_EQ(Text(L"InternalName"), L"");
  EXPECT_EQ(Text(L"OriginalFilename"), L"");
  EXPECT_FALSE(Text(L"CompanyName").empty());
  EXPECT_FALSE(Text(L"ProductName").empty());
  EXPECT_FALSE(Text(L"LegalCopyright").empty());
}

#pragma pack(push, 2)
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
struct GroupIconHeader {
  WORD reserved, type, count;
};
#pragma pack(pop)

TEST_F(ExeResources, MainIconIsOne32x32ImageOf256Colours) {
  std::string_view group = Resource(RT_GROUP_ICON, L"MAINICON");
  ASSERT_GE(group.size(), sizeof(GroupIconHeader) + sizeof(GroupIconEntry));
  GroupIconHeader header;
  std::memcpy(&header, group.data(), sizeof header);
  EXPECT_EQ(header.type, 1);
  ASSERT_EQ(header.count, 1);
  GroupIconEntry entry;
  std::memcpy(&entry, group.data() + sizeof header, sizeof entry);
  EXPECT_EQ(entry.width, 32);
  EXPECT_EQ(entry.height, 32);
  EXPECT_EQ(entry.bit_count, 8);

  std::string_view image = Resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
  ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER info;
  std::memcpy(&info, image.data(), sizeof info);
  EXPECT_EQ(info.biWidth, 32);
  EXPECT_EQ(info.biHeight, 64);  // colour image and mask
  EXPECT_EQ(info.biBitCount, 8);

  // And Windows makes an icon of it.
  HICON icon = CreateIconFromResourceEx(
      reinterpret_cast<BYTE*>(const_cast<char*>(image.data())), static_cast<DWORD>(image.size()),
      TRUE, 0x00030000, 32, 32, LR_DEFAULTCOLOR);
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
}

struct BitmapCase {
  const wchar_t* name;
  LONG width, height;
};

TEST_F(ExeResources, BitmapsAreUncompressed24BitOfTheirSizes) {
  for (BitmapCase c : {BitmapCase{L"BACKGROUND", 590, 603}, BitmapCase{L"LOGO", 81, 70},
                       BitmapCase{L"BUTTONFACE", 36, 36}}) {
    SCOPED_TRACE(testing::Message() << "bitmap " << static_cast<int>(c.width) << "x" << c.height);
    std::string_view bits = Resource(RT_BITMAP, c.name);
    ASSERT_GE(bits.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER info;
    std::memcpy(&info, bits.data(), sizeof info);
    EXPECT_EQ(info.biWidth, c.width);
    EXPECT_EQ(info.biHeight, c.height);  // positive: bottom-up rows
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
    const size_t row = (static_cast<size_t>(c.width) * 3 + 3) / 4 * 4;
    EXPECT_GE(bits.size(), info.biSize + row * c.height);
  }
}

// WCAG's contrast ratio of two sRGB colours, 1 (none) to 21 (black on white).
double Luminance(int r, int g, int b) {
  auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double Contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct TextArea {
  const char* label;
  int left, top, width, height;  // client coordinates of the label
  int r, g, b;                   // its text colour
  double least_contrast;
};

// The window draws its labels straight onto the background picture, so the
// picture decides whether they can be read: every pixel under a label must
// stand off from the label's text colour. 4.5 is WCAG's bar for small text;
// the link's red, shown only under the pointer, is held to the 3 of large
// text, as pure red on white reaches only 4.
TEST_F(ExeResources, BackgroundKeepsEveryLabelReadable) {
  std::string_view bits = Resource(RT_BITMAP, L"BACKGROUND");
  ASSERT_GE(bits.size(), sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER info;
  std::memcpy(&info, bits.data(), sizeof info);
  ASSERT_EQ(info.biBitCount, 24);
  ASSERT_EQ(info.biWidth, 590);
  ASSERT_EQ(info.biHeight, 603);
  const size_t stride = (590 * 3 + 3) / 4 * 4;
  ASSERT_GE(bits.size(), info.biSize + stride * 603);
  const auto* pixels = reinterpret_cast<const unsigned char*>(bits.data() + info.biSize);
  // Client row y shows picture row y + 20; rows are stored bottom-up, BGR.
  auto luminance_at = [&](int x, int client_y) {
    const unsigned char* p = pixels + (602 - (client_y + 20)) * stride + x * 3;
    return Luminance(p[2], p[1], p[0]);
  };

  const TextArea areas[] = {
      {"userCaption, caption over the user's inputs", 48, 111, 161, 14, 255, 255, 255, 4.5},
      {"partnerCaption, caption over the partner's inputs", 230, 111, 165, 14, 255, 255, 255, 4.5},
      {"infoText, the horoscope's text", 280, 232, 289, 225, 255, 255, 255, 4.5},
      {"pairLine, pair line", 342, 467, 235, 14, 255, 255, 255, 4.5},
      {"verdictLabel, verdict", 376, 489, 177, 56, 255, 255, 255, 4.5},
      {"titleLabel, title", 113, 10, 210, 25, 0, 0, 0, 7},
      {"subtitleLabel, subtitle", 113, 34, 312, 31, 0, 0, 0, 7},
      {"versionLine, version line", 113, 64, 209, 14, 0, 0, 0, 7},
      {"homePageLink, link in blue", 493, 562, 81, 13, 0, 0, 255, 4.5},
      {"homePageLink, link in red under the pointer", 493, 562, 81, 13, 255, 0, 0, 3},
  };
  for (const TextArea& area : areas) {
    const double text = Luminance(area.r, area.g, area.b);
    double least = 21;
    int worst_x = 0, worst_y = 0;
    for (int y = area.top; y < area.top + area.height && y + 20 < 603; ++y)
      for (int x = area.left; x < area.left + area.width && x < 590; ++x) {
        const double c = Contrast(text, luminance_at(x, y));
        if (c < least) least = c, worst_x = x, worst_y = y;
      }
    EXPECT_GE(least, area.least_contrast)
        << area.label << ": weakest at client " << worst_x << "," << worst_y;
  }
}

TEST_F(ExeResources, ManifestAsksForCommonControls6) {
  std::string_view xml = Resource(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
  ASSERT_FALSE(xml.empty());
  std::string text(xml);
  EXPECT_NE(text.find("encoding=\"UTF-8\""), std::string::npos);
  const auto dependency = text.find("<dependency>");
  ASSERT_NE(dependency, std::string::npos);
  const std::string dependent = text.substr(dependency);
  for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                           "type=\"win32\"", "publicKeyToken=\"6595b64144ccf1df\"",
                           "processorArchitecture=\"*\"", "language=\"*\""}) {
    EXPECT_NE(dependent.find(part), std::string::npos) << part;
  }
  // The program's own identity comes before the dependency.
  const std::string own = text.substr(0, dependency);
  EXPECT_NE(own.find("<assemblyIdentity"), std::string::npos);
  EXPECT_NE(own.find("version=\"1.0.0.0\""), std::string::npos);
}

// The first element `name` whose opening tag carries exactly `attributes`,
// from its opening tag to its closing one, or empty when there is none.
std::string Element(const std::string& xml, const std::string& name, const std::string& attributes = "") {
  const auto open = xml.find("<" + name + attributes + ">");
  if (open == std::string::npos) return {};
  const std::string closing = "</" + name + ">";
  const auto close = xml.find(closing, open);
  if (close == std::string::npos) return {};
  return xml.substr(open, close + closing.size() - open);
}

// Windows reads the dpi settings only inside the asm.v3 application element's
// windowsSettings, each setting in the namespace of the Windows version that
// brought it; a setting in the wrong place or namespace is silently ignored.
TEST_F(ExeResources, ManifestDeclaresPerMonitorDpiAwarenessWithTheOlderFallback) {
  std::string xml(Resource(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID));
  const std::string application = Element(xml, "application", " xmlns=\"urn:schemas-microsoft-com:asm.v3\"");
  ASSERT_FALSE(application.empty());
  const std::string settings = Element(application, "windowsSettings");
  ASSERT_FALSE(settings.empty());
  EXPECT_NE(settings.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">"
                          "true/pm</dpiAware>"),
            std::string::npos);
  EXPECT_NE(settings.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                          "PerMonitorV2, PerMonitor</dpiAwareness>"),
            std::string::npos);
}

TEST_F(ExeResources, ManifestNamesWindows7To11AsSupported) {
  std::string xml(Resource(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID));
  const std::string compatibility =
      Element(xml, "compatibility", " xmlns=\"urn:schemas-microsoft-com:compatibility.v1\"");
  ASSERT_FALSE(compatibility.empty());
  const std::string application = Element(compatibility, "application");
  ASSERT_FALSE(application.empty());
  for (const char* id : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",    // Windows 7
                         "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",    // Windows 8
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",    // Windows 8.1
                         "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {  // Windows 10 and 11
    EXPECT_NE(application.find(std::string("<supportedOS Id=\"") + id + "\"/>"), std::string::npos) << id;
  }
}

// The pictures for the larger screen scales are PNG files of the drawn
// sizes: the 96-dpi sizes times the scale, rounded as MulDiv rounds.
TEST_F(ExeResources, LargerScalesArePngPicturesOfTheirSizes) {
  for (BitmapCase c : {BitmapCase{L"BACKGROUND", 590, 603}, BitmapCase{L"LOGO", 81, 70},
                       BitmapCase{L"BUTTONFACE", 36, 36}}) {
    for (int scale : {125, 150, 175, 200}) {
      const std::wstring name = std::wstring(c.name) + L"_" + std::to_wstring(scale);
      SCOPED_TRACE(testing::Message() << "picture " << static_cast<int>(c.width) << "x" << c.height
                                      << " at " << scale << " %");
      std::string_view png = Resource(RT_RCDATA, name.c_str());
      // The signature, then the IHDR chunk: length, type, width and height big-endian.
      ASSERT_GE(png.size(), 24u);
      EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
      EXPECT_EQ(png.substr(12, 4), "IHDR");
      auto big_endian = [&](size_t at) {
        const auto* b = reinterpret_cast<const unsigned char*>(png.data() + at);
        return (static_cast<LONG>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
      };
      EXPECT_EQ(big_endian(16), MulDiv(c.width, scale, 100));
      EXPECT_EQ(big_endian(20), MulDiv(c.height, scale, 100));
    }
  }
}

}  // namespace
