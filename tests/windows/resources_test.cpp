// The resources of the built programs, read back as Windows reads them: the manifest through an
// activation context made from the executable (what the loader does at start), and the icon
// through its group directory and the images it names. Under Wine a process is DPI aware with or
// without a manifest, so the manifest's settings are checked here rather than through a window.
//   windows_resources_tests PROGRAM.exe...
#include <windows.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <shellapi.h>

#include <cctype>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

static std::vector<std::wstring> programs;

static std::wstring Setting(HANDLE context, const wchar_t* space, const wchar_t* name) {
  wchar_t value[256] = {};
  SIZE_T written = 0;
  if (!QueryActCtxSettingsW(0, context, space, name, value, 255, &written)) return L"(none)";
  return value;
}

static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class ProgramResources : public testing::TestWithParam<std::wstring> {
 protected:
  void SetUp() override {
    module = LoadLibraryExW(GetParam().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << Narrow(GetParam());
  }
  void TearDown() override {
    if (module) FreeLibrary(module);
  }
  std::string Resource(const wchar_t* name, const wchar_t* type) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return "";
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(data, SizeofResource(module, found));
  }
  HMODULE module = nullptr;
};

TEST_P(ProgramResources, ManifestAsksForPerMonitorDpiAwarenessAndLongPathsAndNamesWindows7To11) {
  std::string text = Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(text, "") << "no manifest";
  EXPECT_NE(text.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                      "PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
  EXPECT_NE(text.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>"),
            std::string::npos);
  EXPECT_NE(text.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);

  // The same through the system's own manifest parser.
  ACTCTXW request = {};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = GetParam().c_str();
  request.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE context = CreateActCtxW(&request);
  ASSERT_NE(context, INVALID_HANDLE_VALUE) << "the manifest does not parse: error " << GetLastError();
  EXPECT_EQ(Setting(context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
            L"PerMonitorV2, PerMonitor");
  EXPECT_EQ(Setting(context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true/pm");
  // Paths past MAX_PATH where the system's policy allows them.
  EXPECT_EQ(Setting(context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"longPathAware"), L"true");

  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = {};
  ASSERT_TRUE(QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level, sizeof level, nullptr));
  EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(level.UiAccess, 0u);

  alignas(8) char buffer[1024] = {};
  SIZE_T written = 0;
  ASSERT_TRUE(QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, buffer,
                           sizeof buffer, &written));
  // Newer systems add a 64-bit MaxVersionTested to each element: the size written tells which.
  DWORD count;
  std::memcpy(&count, buffer, 4);
  size_t first = 4, stride = sizeof(GUID) + 4;
  if (count && written == 8 + count * (sizeof(GUID) + 16)) first = 8, stride = sizeof(GUID) + 16;
  ASSERT_EQ(written, first + count * stride) << count << " elements";
  std::vector<std::wstring> named;
  for (DWORD i = 0; i < count; i++) {
    GUID guid;
    DWORD type;
    std::memcpy(&guid, buffer + first + i * stride, sizeof guid);
    std::memcpy(&type, buffer + first + i * stride + sizeof guid, 4);
    if (type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) continue;
    wchar_t id[40];
    StringFromGUID2(guid, id, 40);
    named.push_back(id);
  }
  const std::vector<std::wstring> windows7To11 = {
      L"{35138B9A-5D96-4FBD-8E2D-A2440225F93A}",  // 7
      L"{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",  // 8
      L"{1F676C76-80E1-4239-95BB-83D0F6D0DA78}",  // 8.1
      L"{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}",  // 10 and 11
  };
  EXPECT_EQ(named, windows7To11);
  ReleaseActCtx(context);
}

#pragma pack(push, 2)
struct GroupEntry {  // GRPICONDIRENTRY
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

// Both groups name the same images, 16 to 256 pixels; the 256 one is a PNG of that size, the
// others bitmaps whose header gives their size; the loader makes an icon of each size from them.
TEST_P(ProgramResources, IconGroupsHoldEverySizeUpTo256) {
  for (const wchar_t* group : {static_cast<const wchar_t*>(MAKEINTRESOURCEW(102)), L"MAINICON"}) {
    std::string directory = Resource(group, MAKEINTRESOURCEW(14));
    ASSERT_GE(directory.size(), 6u) << "no icon group";
    WORD count;
    std::memcpy(&count, directory.data() + 4, 2);
    ASSERT_EQ(directory.size(), 6u + count * sizeof(GroupEntry));
    std::vector<int> sizes;
    for (WORD i = 0; i < count; i++) {
      GroupEntry entry;
      std::memcpy(&entry, directory.data() + 6 + i * sizeof entry, sizeof entry);
      int size = entry.width ? entry.width : 256;
      sizes.push_back(size);
      std::string image = Resource(MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3));
      ASSERT_EQ(image.size(), entry.bytes) << size;
      if (size == 256) {
        ASSERT_EQ(image.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << "the 256 image is no PNG";
        const auto* header = reinterpret_cast<const uint8_t*>(image.data()) + 16;  // IHDR's width, height
        EXPECT_EQ((header[2] << 8 | header[3]), 256);
        EXPECT_EQ((header[6] << 8 | header[7]), 256);
      } else {
        BITMAPINFOHEADER header;
        std::memcpy(&header, image.data(), sizeof header);
        EXPECT_EQ(header.biWidth, size);
        EXPECT_EQ(header.biHeight, 2 * size) << "colour rows and mask rows";
      }
      HICON icon = HICON(LoadImageW(module, MAKEINTRESOURCEW(102), IMAGE_ICON, size, size, 0));
      ASSERT_NE(icon, nullptr) << size;
      ICONINFO info = {};
      ASSERT_TRUE(GetIconInfo(icon, &info));
      BITMAP bitmap = {};
      GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
      EXPECT_EQ(bitmap.bmWidth, size);
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
      DestroyIcon(icon);
    }
    EXPECT_EQ(sizes, (std::vector<int>{256, 64, 48, 40, 32, 24, 20, 16}));
  }
}

INSTANTIATE_TEST_SUITE_P(, ProgramResources, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<std::wstring>& info) {
                           std::string name;
                           for (char c : Narrow(info.param.substr(info.param.find_last_of(L"\\/") + 1)))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// The programs come first: the suites are made inside InitGoogleTest. The wide command line
// keeps any name unchanged.
int main(int argc, char** argv) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; i < count; i++)
    if (std::wcsncmp(arguments[i], L"--", 2) != 0) programs.push_back(arguments[i]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
