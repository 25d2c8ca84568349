// DROPFILE's drag: files of a folder dropped by a real OLE drag onto the
// drop target of another process (DropTarget.exe, which logs what it got),
// at the centre or at a client point; nothing for a point outside the
// client area, a hidden window or files that do not exist.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "../common/temp_folder.h"
#include "engine/com/win32/com_thread.h"
#include "engine/com/win32/drop_files.h"

namespace orba::com {
namespace {

class COMDropFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrepareComThread(Apartment::kMainScript));
    log = folder / u"drops.log";
    std::wstring command = L"\"" ORBA_DROP_TARGET "\" \"" + Wide(log) + L"\" /title=DropTest";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    for (int i = 0; i < 400 && !target; ++i) {
      if (Log().find("READY") != std::string::npos) target = FindWindowW(L"OrbaDropTarget", L"DropTest");
      if (!target) Sleep(50);
    }
    ASSERT_NE(target, nullptr) << "DropTarget.exe did not show its window";
    for (const char16_t* name : {u"a.txt", u"b c.txt"}) std::ofstream(std::filesystem::path(folder / name)) << "x";
  }
  void TearDown() override {
    if (target) PostMessageW(target, WM_CLOSE, 0, 0);
    if (process.hProcess) {
      WaitForSingleObject(process.hProcess, 10000);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
  }
  static std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
  std::string Log() const {
    std::ifstream in{std::filesystem::path(log)};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Waits until the log holds `drops` DROP lines (and what follows them).
  std::string WaitForDrops(int drops) {
    for (int i = 0; i < 400; ++i) {
      const std::string text = Log();
      int n = 0;
      for (size_t at = text.find("DROP "); at != std::string::npos; at = text.find("DROP ", at + 1)) ++n;
      if (n >= drops) return text;
      Sleep(50);
    }
    return Log();
  }

  testing::TempFolder folder;
  std::u16string log;
  PROCESS_INFORMATION process{};
  HWND target = nullptr;
};

TEST_F(COMDropFiles, FilesArriveAtThePointAsked) {
  std::u16string error;
  DropRequest request{target, true, 10, 20, folder.path(), {u"a.txt", u"b c.txt"}};
  ASSERT_TRUE(DropFiles(request, error)) << std::string(error.begin(), error.end());
  const std::string text = WaitForDrops(1);
  EXPECT_NE(text.find("DROP x=10 y=20 files=2"), std::string::npos) << text;
  EXPECT_NE(text.find("a.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("b c.txt"), std::string::npos) << text;

  // Beyond the client width nothing is dropped; the centre is (200, 150).
  request.x = 401;
  ASSERT_TRUE(DropFiles(request, error));
  request.atPoint = false;
  ASSERT_TRUE(DropFiles(request, error));
  const std::string after = WaitForDrops(2);
  EXPECT_NE(after.find("DROP x=200 y=150 files=2"), std::string::npos) << after;
  EXPECT_EQ(after.find("DROP ", after.find("DROP x=200") + 1), std::string::npos) << after;
}

TEST_F(COMDropFiles, MissingFilesAndHiddenWindowsDropNothing) {
  std::u16string error;
  EXPECT_FALSE(DropFiles(DropRequest{target, false, 0, 0, folder.path(), {u"no such file.txt"}}, error));
  EXPECT_FALSE(error.empty());
  ShowWindow(target, SW_HIDE);
  error.clear();
  EXPECT_TRUE(DropFiles(DropRequest{target, false, 0, 0, folder.path(), {u"a.txt"}}, error));
  ShowWindow(target, SW_SHOW);
  // A drop from another thread of the multithreaded apartment (a worker).
  bool ok = false;
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ok = DropFiles(DropRequest{target, false, 0, 0, folder.path(), {u"a.txt"}}, error);
    CoUninitialize();
  });
  worker.join();
  EXPECT_TRUE(ok);
  const std::string text = WaitForDrops(1);
  EXPECT_NE(text.find("DROP x=200 y=150 files=1"), std::string::npos) << text;
  EXPECT_EQ(text.find("DROP ", text.find("DROP ") + 1), std::string::npos) << text;  // the hidden one dropped nothing
}

}  // namespace
}  // namespace orba::com
