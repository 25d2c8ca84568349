// Starting, attaching to and ending the browser; what is left afterwards;
// a browser that is missing, fails, crashes or has gone.
#include <gtest/gtest.h>

#include "tests/unit/browser/browser_fixture.h"

#ifndef _WIN32
#include <dirent.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <fstream>
#endif

namespace orba::testing {
namespace {

#ifndef _WIN32
// Processes whose command line mentions `text`.
int ProcessesMentioning(const std::string& text) {
  // Counts every numeric entry under /proc, one per running process, whose command line contains
  // `text`; a process whose cmdline cannot be read gives an empty string and is not counted.
  int n = 0;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* e = readdir(proc)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      // cmdline holds the arguments separated by NUL bytes, so a `text` without NULs can only
      // match inside one argument.
      std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
      std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (cmd.find(text) != std::string::npos) ++n;
    }
    closedir(proc);
  }
  return n;
}
#endif

// One browser from its start to its end (a start costs seconds, under
// Wine many): reachable on loopback only, shared with a connection that
// attaches and leaves it running, a crashed page, then its end.
TEST(BrowserLifecycle, OneBrowserFromStartToEnd) {
  // One error string serves every launch below; each check reads it right after the launch that is
  // expected to fill it.
  std::u16string error;
  // A visible browser where there is a display (the Windows tests' Xvfb).
  const bool headless = browser::os::EnvironmentValue("DISPLAY").empty();
  auto b = browser::Browser::Launch(TestLaunchSettings(headless), &error);
  ASSERT_NE(b, nullptr) << Utf16ToUtf8(error);
  const std::u16string profile = b->ProfileFolder();
  EXPECT_TRUE(platform::DirectoryExists(profile));
#ifndef _WIN32
  // The profile path appears in the command line of at least one browser process, which is what
  // the check after Close relies on to find leftovers.
  EXPECT_GT(ProcessesMentioning(Utf16ToUtf8(profile)), 0);
#endif

  {
    SCOPED_TRACE("the DevTools endpoint listens on loopback only");
    EXPECT_NE(browser::os::Connect("127.0.0.1", b->Port(), 2000), nullptr);
#ifndef _WIN32
    int tried = 0;
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (ifaddrs* a = list; a; a = a->ifa_next) {
      if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
      const auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
      if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      // Counts the non-loopback IPv4 addresses actually tried, so the fallback below runs only
      // when there were none.
      ++tried;
      EXPECT_EQ(browser::os::Connect(text, b->Port(), 2000), nullptr) << "reachable at " << text;
    }
    freeifaddrs(list);
    // Without another interface the wildcard address tells the same.
    if (tried == 0) {
      EXPECT_EQ(browser::os::Connect("0.0.0.0", b->Port(), 2000) != nullptr, true);
    }
#endif
    // Attaching to a browser elsewhere is refused outright.
    browser::LaunchSettings remote;
    remote.attach = "192.0.2.1:9222";
    EXPECT_EQ(browser::Browser::Launch(remote, &error), nullptr);
    EXPECT_NE(error.find(u"this machine"), std::u16string::npos);
  }

  PageServer server(ORBA_TEST_PAGES_DIR);
  ASSERT_TRUE(server.Start());
  // The same context serves the guest, the crash and the end sections.
  browser::BrowserContext ctx;
  {
    SCOPED_TRACE("another connection attaches, works and leaves the browser running");
    browser::LaunchSettings s;
    s.attach = "127.0.0.1:" + std::to_string(b->Port());
    auto guest = browser::Browser::Launch(s, &error);
    ASSERT_NE(guest, nullptr) << Utf16ToUtf8(error);
    ASSERT_TRUE(guest->CurrentPage()->Navigate(server.Url("/form.html")));
    // Read straight after Navigate without a wait; the expected "alice" is the value of the field
    // named user on form.html.
    const browser::ElementData d = browser::GetElementData({guest.get(), {}, {}}, {u"user", u"", 0, 0, false}, ctx);
    EXPECT_EQ(Utf16ToUtf8(d.text), "alice");
    guest->Close();
    EXPECT_TRUE(b->IsOpen());
    // Pumping lets the browser handle whatever the guest's departure caused before IsOpen is
    // checked a second time.
    b->Pump(50);
    EXPECT_TRUE(b->IsOpen());
  }

  const browser::Scope top{b.get(), {}, {}};
  {
    SCOPED_TRACE("a crashed page gives empty results at once");
    ASSERT_TRUE(b->CurrentPage()->Navigate(server.Url("/form.html")));
    EXPECT_EQ(Utf16ToUtf8(browser::GetElementData(top, {u"user", u"", 0, 0, false}, ctx).text), "alice");
    // The navigation's result is not checked; only the behaviour of the calls afterwards matters.
    b->CurrentPage()->Navigate("chrome://crash");
    const uint64_t start = platform::TickCountMs();
    EXPECT_EQ(browser::GetElementData(top, {u"user", u"", 0, 0, false}, ctx).kind, browser::ElementData::Kind::kNone);
    // TickCountMs never goes backwards, so the unsigned difference cannot wrap.
    EXPECT_LT(platform::TickCountMs() - start, 5000u);
  }

  {
    SCOPED_TRACE("the end: nothing left running, no profile, calls fail at once");
    b->Close();
    EXPECT_FALSE(b->IsOpen());
    EXPECT_FALSE(platform::DirectoryExists(profile));
#ifndef _WIN32
    EXPECT_EQ(ProcessesMentioning(Utf16ToUtf8(profile)), 0);
#endif
    // The three calls together must fail within one second, not wait for a time limit.
    const uint64_t start = platform::TickCountMs();
    EXPECT_EQ(browser::GetElementData(top, {u"user", u"", 0, 0, false}, ctx).kind, browser::ElementData::Kind::kNone);
    EXPECT_FALSE(browser::SetElementData(top, {}, {u"user", u"", 0, 0, false}, 0, ctx));
    EXPECT_FALSE(browser::ClickLink(top, u"x", 0, false, ctx));
    EXPECT_LT(platform::TickCountMs() - start, 1000u);
    b->Close();  // twice is harmless
  }
}

TEST(BrowserLifecycle, MissingOrFailingBrowserGivesAClearMessage) {
  std::u16string error;
  browser::LaunchSettings s = TestLaunchSettings();
  s.program = u"/no/such/browser";
  // The single start time bounds both failing launches together, including /bin/false where it
  // exists.
  const uint64_t start = platform::TickCountMs();
  EXPECT_EQ(browser::Browser::Launch(s, &error), nullptr);
  EXPECT_NE(error.find(u"/no/such/browser"), std::u16string::npos) << Utf16ToUtf8(error);
#ifndef _WIN32
  s.program = u"/bin/false";
  EXPECT_EQ(browser::Browser::Launch(s, &error), nullptr);
  EXPECT_NE(error.find(u"ended at its start"), std::u16string::npos) << Utf16ToUtf8(error);
#endif
  EXPECT_LT(platform::TickCountMs() - start, 10000u);
  // With no program and an attach address, the expected message is about the attach, not about a
  // missing program.
  s.program.clear();
  s.attach = "127.0.0.1:1";  // nobody listens there
  EXPECT_EQ(browser::Browser::Launch(s, &error), nullptr);
  EXPECT_NE(error.find(u"no browser answers"), std::u16string::npos) << Utf16ToUtf8(error);
}

}  // namespace
}  // namespace orba::testing
