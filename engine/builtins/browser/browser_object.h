// The browser as a script value: what CREATEOLEOBJ("InternetExplorer.
// Application") gives, and the frame windows IEGETFRAME hands out. Each
// holds the browser (shared by the frames taken from it) and where in it
// the browser functions look. Every browser a run starts is ended, and
// its profile removed, at the end of the run.
#pragma once

#include <memory>
#include <string>

#include "browser/browser.h"
#include "browser/page_functions.h"
#include "engine/lang/value.h"

namespace orba::builtins {

class BrowserObject : public lang::ComObject {
 public:
  BrowserObject(std::shared_ptr<browser::Browser> browser, std::string targetId = {}, std::string frameId = {})
      : browser_(std::move(browser)), targetId_(std::move(targetId)), frameId_(std::move(frameId)) {}

  uintptr_t Identity() const override { return reinterpret_cast<uintptr_t>(this); }

  browser::Scope Scope() const { return browser::Scope{browser_.get(), targetId_, frameId_}; }
  const std::shared_ptr<browser::Browser>& Browser() const { return browser_; }

 private:
  std::shared_ptr<browser::Browser> browser_;
  std::string targetId_;
  std::string frameId_;  // a frame window; empty: the browser itself
};

// The browser object a value holds, or null.
BrowserObject* AsBrowserObject(const lang::Value& value);

// Starts a browser with this run's settings; the value holds it, or the
// reason it could not start is in `error` (and the value is empty).
lang::Value StartBrowserObject(std::u16string* error);

// Ends every browser this run started (the end-of-run clean-up).
void EndRunBrowsers();

}  // namespace orba::builtins
