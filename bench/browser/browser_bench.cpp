// Times the browser functions on a local page of 1,000 form fields in three
// frames (a third in the top document, a third in each of two frames):
// IEGETDATA and IESETDATA by name, by value prefix and by tag index, and
// IELINK; each call from the search to the answer. The fields searched
// for sit in the last frame, so every search walks all three documents.
//   browser_bench [calls per row]   (ORBA_BROWSER names the browser)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/page.h"
#include "browser/page_functions.h"
#include "engine/common/utf.h"
#include "engine/platform/platform.h"
#include "tests/browser/page_server.h"

using namespace orba;

namespace {

struct Row {
  const char* what;
  std::function<bool()> call;
};


}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  testing::PageServer server(ORBA_TEST_PAGES_DIR);
  if (!server.Start()) {
    std::fprintf(stderr, "cannot start the page server\n");
    return 1;
  }
  browser::LaunchSettings settings;
  settings.program = browser::os::EnvironmentValue("ORBA_BROWSER");
  if (settings.program.empty()) settings.program = u"/usr/bin/chromium";
  settings.headless = true;
  std::u16string error;
  auto b = browser::Browser::Launch(settings, &error);
  if (!b) {
    std::fprintf(stderr, "cannot start the browser: %s\n", Utf16ToUtf8(error).c_str());
    return 1;
  }
  b->CurrentPage()->Navigate(server.Url("/fields/1000"));
  const browser::Scope top{b.get(), {}, {}};
  browser::BrowserContext ctx;
  for (int i = 0; i < 500; ++i) {
    bool busy = true;
    int state = 0;
    if (browser::ReadPageState(top, busy, state) && !busy && state == 4) break;
    b->Pump(20);
  }
  auto get = [&](const char* name, const char* value) {
    return browser::GetElementData(top, {Utf8ToUtf16(name), Utf8ToUtf16(value), 0, 0, false}, ctx).kind !=
           browser::ElementData::Kind::kNone;
  };
  // Each write puts back the value the field has, so every call finds it.
  auto set = [&](const char* name, const char* value, const char* data) {
    return browser::SetElementData(top, {browser::WriteData::Kind::kText, Utf8ToUtf16(data), false, 0},
                                   {Utf8ToUtf16(name), Utf8ToUtf16(value), 0, 0, false}, 0, ctx);
  };
  // f995 is a text field of the last frame; v995 its value; the 600th
  // INPUT is in the last frame too.
  const Row rows[] = {
      {"IEGETDATA by name", [&] { return get("f995", ""); }},
      {"IEGETDATA by value prefix", [&] { return get("", "VALUE=v990"); }},
      {"IEGETDATA by tag index", [&] { return get("TAG=INPUT", "590"); }},
      {"IESETDATA by name", [&] { return set("f995", "", "v995"); }},
      {"IESETDATA by value prefix", [&] { return set("", "VALUE=v985", "v985"); }},
      {"IESETDATA by tag index", [&] { return set("TAG=INPUT", "590", "v985"); }},
      {"IELINK", [&] { return browser::ClickLink(top, u"link 998", 0, true, ctx); }},
  };
  std::printf("%d calls per row; page: 1,000 fields in three frames; milliseconds per call\n", calls);
  std::printf("%-28s %8s %8s %8s %8s\n", "call", "median", "mean", "min", "max");
  int failures = 0;
  for (const Row& row : rows) {
    std::vector<double> ms;
    for (int i = 0; i < calls; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const bool ok = row.call();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (!ok) ++failures;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms) sum += m;
    std::printf("%-28s %8.2f %8.2f %8.2f %8.2f\n", row.what, ms[ms.size() / 2], sum / ms.size(), ms.front(), ms.back());
  }
  b->Close();
  if (failures) std::printf("%d calls failed\n", failures);
  return failures ? 1 : 0;
}
