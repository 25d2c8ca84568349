#include "engine/builtins/browser/browser_object.h"

#include <mutex>
#include <vector>

namespace orba::builtins {
namespace {

std::mutex runBrowsersLock;
std::vector<std::weak_ptr<browser::Browser>> runBrowsers;

}  // namespace

BrowserObject* AsBrowserObject(const lang::Value& value) {
  return dynamic_cast<BrowserObject*>(value.ObjectPointer());
}

lang::Value StartBrowserObject(std::u16string* error) {
  std::shared_ptr<browser::Browser> b = browser::Browser::Launch(browser::SettingsOfThisRun(), error);
  if (!b) return lang::Value();
  {
    std::lock_guard<std::mutex> hold(runBrowsersLock);
    runBrowsers.push_back(b);
  }
  return lang::Value::Object(new BrowserObject(std::move(b)));
}

void EndRunBrowsers() {
  std::vector<std::shared_ptr<browser::Browser>> open;
  {
    std::lock_guard<std::mutex> hold(runBrowsersLock);
    for (auto& w : runBrowsers) {
      if (auto b = w.lock()) open.push_back(std::move(b));
    }
    runBrowsers.clear();
  }
  for (auto& b : open) b->Close();
}

}  // namespace orba::builtins
