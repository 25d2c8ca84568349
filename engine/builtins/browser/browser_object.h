// The browser as a script value: what CREATEOLEOBJ("InternetExplorer.
// Application") gives (BrowserObject), and the page's objects reached
// through its members (DomObject: the document, elements, collections,
// frame windows), all answering member calls by name like the automation
// objects of the system. The browser functions take either the browser or
// a frame window (IEGETFRAME's result) as their first argument. Every
// browser a run starts is ended, and its profile removed, at the end of
// the run.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "browser/browser.h"
#include "browser/page_functions.h"
#include "engine/com/automation_object.h"

namespace orba::builtins {

class BrowserObject : public com::AutomationObject {
 public:
  explicit BrowserObject(std::shared_ptr<browser::Browser> browser) : browser_(std::move(browser)) {}

  uintptr_t Identity() const override { return reinterpret_cast<uintptr_t>(this); }
  com::InvokeOutcome Invoke(std::u16string_view member, com::InvokeKind kind, std::span<com::MemberArgument> arguments,
                            const lang::Value* putValue, lang::Value& result) override;
  com::InvokeOutcome Enumerate(std::vector<lang::Value>& items) override;

  browser::Scope Scope() const { return browser::Scope{browser_.get(), {}, {}}; }
  const std::shared_ptr<browser::Browser>& Browser() const { return browser_; }

 private:
  std::shared_ptr<browser::Browser> browser_;
  bool visible_ = false;
};

// An object of the page (in the world the browser functions use), held by
// its remote id in the frame that owns it.
class DomObject : public com::AutomationObject {
 public:
  DomObject(std::shared_ptr<browser::Browser> browser, std::string targetId, std::string frameId, std::string objectId,
            bool frameWindow = false)
      : browser_(std::move(browser)), targetId_(std::move(targetId)), frameId_(std::move(frameId)),
        objectId_(std::move(objectId)), frameWindow_(frameWindow) {}

  uintptr_t Identity() const override { return reinterpret_cast<uintptr_t>(this); }
  com::InvokeOutcome Invoke(std::u16string_view member, com::InvokeKind kind, std::span<com::MemberArgument> arguments,
                            const lang::Value* putValue, lang::Value& result) override;
  com::InvokeOutcome Enumerate(std::vector<lang::Value>& items) override;

  const std::string& RemoteId() const { return objectId_; }
  const std::shared_ptr<browser::Browser>& Owner() const { return browser_; }
  // A frame window (IEGETFRAME's result) is where the browser functions look.
  std::optional<browser::Scope> Scope() const;

 private:
  std::shared_ptr<browser::Browser> browser_;
  std::string targetId_, frameId_, objectId_;
  bool frameWindow_;
};

// Where the browser functions look for a value (the browser or a frame
// window); nothing for any other value.
std::optional<browser::Scope> ScopeOf(const lang::Value& value);

// A frame's window as a script value; EMPTY when the frame does not answer.
lang::Value FrameWindowValue(const std::shared_ptr<browser::Browser>& browser, const browser::Scope& frame);

// Whether CREATEOLEOBJ of `progId` gives a browser of our own: the two
// browser ProgIDs, unless this run's settings choose the registered COM
// class instead (a real Internet Explorer).
bool IsOwnBrowserProgId(std::u16string_view progId);

// Starts a browser with this run's settings; the value holds it, or the
// reason it could not start is in `error` (and the value is empty).
lang::Value StartBrowserObject(std::u16string* error);

// Ends every browser this run started (the end-of-run clean-up).
void EndRunBrowsers();

}  // namespace orba::builtins
