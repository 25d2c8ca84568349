/*
 * Checks how script and include names become full paths, both through pure functions with an
 * explicit PathStyle and against real folders on this system. It also covers the settings and temp
 * folders and the shortcut resolver. The pure tests pass a current directory rather than reading
 * the process's, so the same cases run on every platform. The real-file tests switch the current
 * directory through ScopedCurrentDirectory and then require ReadTextFile to find files named in
 * upper case. The shell-link test builds real links through COM and is compiled only on Windows.
 */
#include "engine/common/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/common/string_helpers.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "tests/unit/common/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#endif

namespace orba {
namespace {

// Backslash separator with the flag set: the cases below expect the current directory upper-cased
// in this style and kept as is in kPosix.
constexpr PathStyle kWindows{u'\\', true};
constexpr PathStyle kPosix{u'/', false};

std::string Show(std::u16string_view s) { return Utf16ToUtf8(s); }

TEST(ResolvePath, FollowsTheRulesInWindowsStyle) {
  struct Case {
    std::u16string name, current, expected;
  };
  // Only a bare name or one starting with . or .. takes the current directory. Names with an inner
  // folder such as sub\x.OBX, a drive, a UNC prefix or a drive-relative C:x come back unchanged.
  const Case cases[] = {
      {u"..\\x.OBX", u"C:\\W\\A", u"C:\\W\\x.OBX"},
      {u"../x.OBX", u"C:\\W\\A", u"C:\\W\\x.OBX"},
      {u"x.OBX", u"C:\\W\\A", u"C:\\W\\A\\x.OBX"},
      {u".\\x.OBX", u"C:\\W\\A", u"C:\\W\\A\\x.OBX"},
      {u"./x.OBX", u"C:\\W\\A", u"C:\\W\\A\\x.OBX"},
      {u"x.OBX", u"c:\\work\\äb", u"C:\\WORK\\ÄB\\x.OBX"},  // the current directory in upper case
      {u"x.OBX", u"C:\\W\\A\\", u"C:\\W\\A\\x.OBX"},
      {u"x", u"C:\\", u"C:\\x"},
      {u"..\\x", u"C:\\", u"C:\\x"},
      {u"..\\..\\x", u"C:\\W\\A", u"C:\\W\\..\\x"},  // only the first step is resolved
      {u"sub\\x.OBX", u"C:\\W", u"sub\\x.OBX"},
      {u"D:\\y\\x.OBX", u"C:\\W", u"D:\\y\\x.OBX"},
      {u"\\\\server\\share\\x", u"C:\\W", u"\\\\server\\share\\x"},
      {u"C:x.OBX", u"D:\\W", u"C:x.OBX"},  // drive-relative stays
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolvePath(c.name, c.current, kWindows), c.expected) << Show(c.name) << " in " << Show(c.current);
}

TEST(ResolvePath, FollowsTheRulesInPosixStyle) {
  struct Case {
    std::u16string name, current, expected;
  };
  // Backslashes in the name become slashes in this style, and .. at the root stays at /.
  const Case cases[] = {
      {u"..\\x.OBX", u"/W/A", u"/W/x.OBX"},
      {u"x.OBX", u"/home/Me", u"/home/Me/x.OBX"},  // case kept: it names another folder here
      {u".\\sub\\x.OBX", u"/w", u"/w/sub/x.OBX"},
      {u"sub\\x.OBX", u"/w", u"sub/x.OBX"},
      {u"/abs/x", u"/w", u"/abs/x"},
      {u"..\\x", u"/", u"/x"},
      {u"x", u"/", u"/x"},
      {u"C:x", u"/w", u"/w/C:x"},  // an ordinary file name here
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolvePath(c.name, c.current, kPosix), c.expected) << Show(c.name) << " in " << Show(c.current);
}

TEST(ResolveIncludePath, AddsTheExtensionAndResolvesAgainstTheBaseFolder) {
  struct Case {
    std::u16string name, base;
    PathStyle style;
    std::u16string expected;
  };
  // Each row expects the default extension added when the name has none and blanks at the ends
  // dropped. Any argument list in parentheses is kept after the path, while parentheses inside a
  // folder name, as in (x86), stay part of the path.
  const Case cases[] = {
      {u"sub", u"D:\\Base", kWindows, u"D:\\Base\\sub.OBX"},
      {u"sub.obx", u"D:\\Base", kWindows, u"D:\\Base\\sub.obx"},
      {u"  sub  ", u"D:\\Base\\", kWindows, u"D:\\Base\\sub.OBX"},
      {u".\\sub", u"D:\\Base", kWindows, u"D:\\Base\\sub.OBX"},
      {u"./sub", u"D:\\Base", kWindows, u"D:\\Base\\sub.OBX"},
      {u"..\\sub.OBX", u"D:\\Base\\Inner", kWindows, u"D:\\Base\\sub.OBX"},
      {u"lib/sub", u"D:\\Base", kWindows, u"lib\\sub.OBX"},
      {u"E:/lib/sub", u"D:\\Base", kWindows, u"E:\\lib\\sub.OBX"},
      {u"sub(1, \"a/b\")", u"D:\\Base", kWindows, u"D:\\Base\\sub.OBX(1, \"a/b\")"},
      {u"sub (1)", u"D:\\Base", kWindows, u"D:\\Base\\sub.OBX (1)"},
      {u"sub(4/2)", u"D:\\Base", kWindows, u"D:\\Base\\sub.OBX(4/2)"},
      {u"x(\"a.obx\")", u"D:\\Base", kWindows, u"D:\\Base\\x.OBX(\"a.obx\")"},
      {u"x(f(1), \")\")", u"D:\\Base", kWindows, u"D:\\Base\\x.OBX(f(1), \")\")"},
      {u"C:\\Program Files (x86)\\lib", u"D:\\Base", kWindows, u"C:\\Program Files (x86)\\lib.OBX"},
      {u"C:\\P (x86)\\lib(1)", u"", kWindows, u"C:\\P (x86)\\lib.OBX(1)"},
      // Without a base folder the current directory rules apply.
      {u"sub", u"", kWindows, u"C:\\W\\A\\sub.OBX"},
      {u"..\\sub(\"..\\x\")", u"", kWindows, u"C:\\W\\sub.OBX(\"..\\x\")"},
      {u"sub", u"/base", kPosix, u"/base/sub.OBX"},
      {u"..\\lib\\sub.obx", u"/base/in", kPosix, u"/base/lib/sub.obx"},
      {u"lib\\sub(\"x\\y\")", u"/base", kPosix, u"lib/sub.OBX(\"x\\y\")"},  // arguments untouched
      {u"sub", u"", kPosix, u"/w/a/sub.OBX"},
  };
  for (const auto& c : cases) {
    // The current directory passed matches the row's style; the Windows one is lower case, so the
    // expected results show it upper-cased.
    const std::u16string current = c.style.separator == u'\\' ? u"c:\\w\\a" : u"/w/a";
    EXPECT_EQ(ResolveIncludePath(c.name, c.base, current, c.style), c.expected)
        << Show(c.name) << " in " << Show(c.base);
  }
}

// Changes the process's current directory for one test.
class ScopedCurrentDirectory {
 public:
  // Saves the old directory before switching; the destructor restores it even when an assertion
  // ends the test early.
  explicit ScopedCurrentDirectory(const std::u16string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(std::filesystem::path(folder));
  }
  ~ScopedCurrentDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(ResolvePath, FindsRealFilesOnThisSystem) {
  testing::TempFolder folder;
  const std::u16string sub = folder / u"Sub";
  std::filesystem::create_directories(std::filesystem::path(sub));
  // The files get mixed-case names, while the lookups below use upper-case names.
  testing::WriteBytes(sub + platform::PathSeparator() + u"Lib.obx", "PRINT 1\r\n");
  testing::WriteBytes(folder / u"Main.obx", "CALL Sub\\Lib\r\n");

  ScopedCurrentDirectory cd(sub);
  const std::u16string here = CurrentDirectory();
  // Built the way the pure tests expect: the current directory is upper-cased only where file
  // names ignore case.
  EXPECT_EQ(ResolvePath(u"x.OBX"), (platform::FileNamesIgnoreCase() ? UpperCase(here) : here) +
                                        platform::PathSeparator() + u"x.OBX");
  // Script names upper-cased by the loader still find the files.
  const std::u16string paths[] = {
      ResolvePath(u"LIB.OBX"),
      ResolvePath(u"..\\MAIN.OBX"),
      ResolveIncludePath(u"..\\SUB\\LIB", sub),
      ResolveIncludePath(u".\\LIB", u""),
  };
  for (const auto& path : paths) {
    TextLines lines;
    int encoding;
    // ReadTextFile returns false on success, so each false here means the resolved path reached an
    // existing file.
    EXPECT_FALSE(ReadTextFile(path, lines, encoding)) << Show(path);
  }
  // An argument list in parentheses is appended to the resolved path unchanged.
  EXPECT_EQ(ResolveIncludePath(u"LIB(1, 2)", sub), ResolveIncludePath(u"LIB", sub) + u"(1, 2)");
}

TEST(SettingsFolder, IsTheApplicationDataFolderPlusOrba) {
  const std::u16string appData = platform::AppDataFolder();
  ASSERT_FALSE(appData.empty());
  // false gives the application data folder itself; true adds the subfolder.
  EXPECT_EQ(SettingsFolder(false), appData);
  EXPECT_EQ(SettingsFolder(true), appData + platform::PathSeparator() + u"ORBA");
#ifdef _WIN32
  EXPECT_EQ(SettingsFolder(true).substr(SettingsFolder(true).size() - 5), u"\\ORBA");
#else
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  // Outside Windows the subfolder follows XDG_CONFIG_HOME, and a trailing slash in the variable
  // must not double the separator.
  setenv("XDG_CONFIG_HOME", "/tmp/xdg-test/", 1);
  EXPECT_EQ(SettingsFolder(true), u"/tmp/xdg-test/ORBA");
  // With the variable unset, the folder falls back to .config under HOME, checked only when HOME
  // is set and not the root.
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (home && *home && std::string(home) != "/") {
    EXPECT_EQ(SettingsFolder(true), U16(home) + u"/.config/ORBA");
  }
  // Restores the saved value; if there was none, the variable stays unset from the unsetenv above.
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
#endif
}

TEST(TempFolder, ExistsWithoutTrailingSeparator) {
  const std::u16string temp = TempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(platform::DirectoryExists(temp));
  // back() relies on the ASSERT above having ended the test on an empty result.
  EXPECT_NE(temp.back(), platform::PathSeparator());
}

TEST(ResolveShortcut, LeavesOtherFilesAlone) {
  std::u16string path = u"C:\\x\\notes.txt";
  // A path that is not a link gives an empty argument string and is left unchanged.
  EXPECT_EQ(ResolveShortcut(path), u"");
  EXPECT_EQ(path, u"C:\\x\\notes.txt");
  testing::TempFolder folder;
  std::u16string broken = folder / u"broken.lnk";
  // A file with a link name but not link content is treated the same way.
  testing::WriteBytes(broken, "not a shell link");
  const std::u16string before = broken;
  EXPECT_EQ(ResolveShortcut(broken), u"");
  EXPECT_EQ(broken, before);
}

#ifdef _WIN32
// Writes a shell link file through COM by creating the link object, setting its target and
// arguments, and saving it through its IPersistFile interface. COM is initialized and released on
// each call.
void CreateShellLink(const std::wstring& link, const std::wstring& target, const std::wstring& arguments) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* shellLink = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&shellLink))));
  shellLink->SetPath(target.c_str());
  shellLink->SetArguments(arguments.c_str());
  IPersistFile* file = nullptr;
  ASSERT_TRUE(SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  EXPECT_TRUE(SUCCEEDED(file->Save(link.c_str(), TRUE)));
  file->Release();
  shellLink->Release();
  CoUninitialize();
}

TEST(ResolveShortcut, ReplacesALinkByItsTargetAndGivesItsArguments) {
  testing::TempFolder folder;
  const std::u16string target = folder / u"script.OBX";
  testing::WriteBytes(target, "PRINT 1\r\n");
  const std::u16string withArgs = folder / u"with.LNK";
  const std::u16string without = folder / u"without.lnk";
  // The u16string paths are copied unit by unit into wstrings, which holds because wchar_t is
  // 16-bit UTF-16 on Windows.
  CreateShellLink(std::wstring(withArgs.begin(), withArgs.end()), std::wstring(target.begin(), target.end()),
                  L"/x \"a b\"");
  CreateShellLink(std::wstring(without.begin(), without.end()), std::wstring(target.begin(), target.end()), L"");

  std::u16string path = withArgs;
  // The link's arguments come back with a leading space before them, and the path is replaced by
  // the link's target.
  EXPECT_EQ(ResolveShortcut(path), u" /x \"a b\"");
  // Compared without case against the target path.
  EXPECT_TRUE(EqualsIgnoreCase(path, target)) << Show(path);
  path = without;
  EXPECT_EQ(ResolveShortcut(path), u"");
  EXPECT_TRUE(EqualsIgnoreCase(path, target)) << Show(path);
}
#endif

}  // namespace
}  // namespace orba
