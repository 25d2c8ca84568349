// One browser and one page server for a whole test suite: starting
// Chromium takes about a second. The browser is Debian's chromium (or the
// one ORBA_BROWSER names), headless unless the suite asks otherwise.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "browser/browser.h"
#include "browser/page.h"
#include "browser/page_functions.h"
#include "engine/common/utf.h"
#include "engine/platform/platform.h"
#include "tests/browser/page_server.h"

namespace orba::testing {

inline std::u16string TestBrowserProgram() {
  std::u16string p = browser::os::EnvironmentValue("ORBA_BROWSER");
#ifdef _WIN32
  return p.empty() ? u"/usr/bin/chromium" : p;
#else
  return p.empty() ? u"/usr/bin/chromium" : p;
#endif
}

inline browser::LaunchSettings TestLaunchSettings(bool headless = true) {
  browser::LaunchSettings s;
  s.program = TestBrowserProgram();
  s.headless = headless;
  return s;
}

// How long a test page may take to load on a loaded machine under Wine.
inline constexpr int kPageLimitMs = 60000;

class BrowserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new PageServer(ORBA_TEST_PAGES_DIR);
    ASSERT_TRUE(server_->Start());
    std::u16string error;
    browser_ = browser::Browser::Launch(TestLaunchSettings(), &error).release();
    ASSERT_NE(browser_, nullptr) << Utf16ToUtf8(error);
  }
  static void TearDownTestSuite() {
    delete browser_;
    browser_ = nullptr;
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(browser_, nullptr);
    ctx_ = {};
  }

  // Loads `path` of the page server and waits until the page and its
  // frames are complete.
  void Open(const std::string& path) { OpenUrl(server_->Url(path)); }
  void OpenUrl(const std::string& url) {
    browser::Page* page = browser_->CurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Navigate(url));
    ASSERT_TRUE(WaitComplete()) << url;
  }
  // Waits for the browser's events until the page and its frames are
  // complete; the limit only ends a wait that would never end.
  bool WaitComplete(int ms = kPageLimitMs) {
    const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(ms);
    while (platform::TickCountMs() < end) {
      browser_->Pump(20);
      bool busy = true;
      int state = 0;
      if (browser::ReadPageState(Top(), busy, state) && !busy && state == 4) return true;
    }
    return false;
  }
  browser::Scope Top() const { return browser::Scope{browser_, {}, {}}; }

  // IEGETDATA's result as the script would print it.
  std::string Get(const std::string& name, const std::string& value = "", int nth = 0, int column = 0, bool fom = false) {
    browser::ElementQuery q{Utf8ToUtf16(name), Utf8ToUtf16(value), nth, column, fom};
    const browser::ElementData d = browser::GetElementData(Top(), q, ctx_);
    if (d.kind == browser::ElementData::Kind::kBool) return d.flag ? "TRUE" : "FALSE";
    return Utf16ToUtf8(d.text);
  }
  bool Set(const browser::WriteData& data, const std::string& name, const std::string& value = "", int nth = 0,
           int mouse = 0, bool fom = false) {
    browser::ElementQuery q{Utf8ToUtf16(name), Utf8ToUtf16(value), nth, 0, fom};
    return browser::SetElementData(Top(), data, q, mouse, ctx_);
  }
  static browser::WriteData Text(const std::string& t) { return {browser::WriteData::Kind::kText, Utf8ToUtf16(t), false, 0}; }
  static browser::WriteData Flag(bool on) {
    return {browser::WriteData::Kind::kBool, on ? u"True" : u"False", on, 0};
  }
  std::string Log() { return Get("TAG=DIV", "ID=log"); }

  static PageServer* server_;
  static browser::Browser* browser_;
  browser::BrowserContext ctx_;
};

}  // namespace orba::testing
