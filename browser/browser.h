// The browser this layer drives: Chromium, Chrome or Edge over the DevTools
// protocol. Started with a fresh profile folder and the DevTools endpoint
// on 127.0.0.1 at a port of the system's choosing, or attached to one
// already running. Follows its pages: a window a page opens becomes the
// current page, and when it closes its opener is again. Dialogs (alert,
// confirm, prompt, leaving a page) are answered at once, so no call waits
// on one. Closing ends the browser it started and removes the profile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/devtools/types.h"
#include "browser/os/program.h"

namespace orba::browser {

class Page;

// What the browser tells its script about its pages (the events of the
// browser object), from the DevTools events: recorded only while someone
// listens (Browser::RecordEvents), taken in order of arrival.
struct BrowserEvent {
  enum class Kind {
    kBeforeNavigate,    // a document starts to be fetched into a frame
    kNavigateComplete,  // a frame's new document has arrived
    kDocumentComplete,  // a frame and its own frames have loaded
    kDownloadBegin,     // the page started loading
    kDownloadComplete,  // the page stopped loading
    kProgressChange,    // ordinal: how far the page's loading is, of 100 (-1: done)
    kTitleChange,       // text: the page's new title
    kNewWindow,         // a page of ours (targetId) opens a window: its `ordinal`th
    kNavigateError,     // a frame's document could not be fetched
    kQuit,              // the browser has closed
  };
  Kind kind;
  std::string targetId;  // the page
  std::string frameId;   // the frame
  bool top = false;      // the page's top frame
  std::string text;      // the address (the title for kTitleChange)
  int ordinal = 0;
  // kNavigateError: the HTTP status, or the failure as the old browser's
  // status code (a negative number).
  int32_t status = 0;
  // The request held until the script has answered (Browser::Release); 0: none.
  int hold = 0;
};

struct LaunchSettings {
  std::u16string program;  // the browser to start; empty: the installed one
  bool headless = false;
  std::string attach;      // "127.0.0.1:PORT": use that running browser
  int startTimeoutMs = 30000;
  int callTimeoutMs = 10000;
  // How long a document request waits for the script's answer to its event
  // (BeforeNavigate2, NavigateError) before it goes on by itself.
  int holdLimitMs = 10000;
  std::vector<std::u16string> extraArguments;
  // The browser ProgIDs create the registered COM class (a real Internet
  // Explorer where one is installed) instead of a browser of this layer.
  bool registeredClass = false;
};

// The settings of ORBA.INI, section [BROWSER]: PROGRAM, HEADLESS (1/0),
// ATTACH, REGISTERED (1/0); the environment variables ORBA_BROWSER,
// ORBA_BROWSER_HEADLESS, ORBA_BROWSER_ATTACH and ORBA_BROWSER_REGISTERED
// take their place where set (the tests use them).
LaunchSettings SettingsOfThisRun();

class Browser {
 public:
  // Starts or attaches; null with the reason in `error`.
  static std::unique_ptr<Browser> Launch(const LaunchSettings& settings, std::u16string* error);
  ~Browser();

  // Ends the browser (when this layer started it) and removes its profile
  // folder; an attached browser only loses this connection and the pages
  // this layer opened. Safe to call twice.
  void Close();
  bool IsOpen() const;

  // The page the functions work on; null when every page is gone.
  Page* CurrentPage();
  // Reads what the browser sent meanwhile (events), waiting up to `ms`.
  void Pump(int ms);

  devtools::Connection& connection() { return *connection_; }
  int CallTimeoutMs() const { return settings_.callTimeoutMs; }
  bool Headless() const { return settings_.headless; }
  // The message of the last dialog a page showed.
  const std::u16string& LastDialog() const { return lastDialog_; }
  // The profile folder this layer made ("" when attached).
  const std::u16string& ProfileFolder() const { return profile_; }
  // The DevTools port.
  uint16_t Port() const { return port_; }
  // The program the browser is (for paths it must read: files to upload).
  const std::u16string& Program() const { return settings_.program; }

  // Records the events of the pages from now on (off: forgets them).
  void RecordEvents(bool on);
  // The events recorded since the last call, oldest first.
  std::vector<BrowserEvent> TakeEvents();
  void AddEvent(BrowserEvent event);
  // Closes the `ordinal`th window `opener` opened (1 the first), now or
  // as soon as it comes.
  void CloseOpenedWindow(const std::string& opener, int ordinal);

  // Holds the pages' document requests until the script has answered their
  // events: before they are sent (`beforeSending`, kBeforeNavigate) and when
  // they fail or come back with an HTTP error status (`onError`,
  // kNavigateError). Both off: requests go unheld.
  void HoldRequests(bool beforeSending, bool onError);
  bool HoldsBeforeSending() const { return holdBefore_; }
  bool HoldsOnError() const { return holdError_; }
  // Holds request `requestId` of `session`: the number of the hold (0 when
  // nobody listens, and the request goes on at once).
  int Hold(const std::string& session, const std::string& requestId);
  // Lets a held request go on, or ends it (`cancel`: the page stays as it
  // was). A hold already released (its time ran out) is left alone.
  void Release(int hold, bool cancel);
  void SetHoldLimitMs(int ms);
  bool IsHeld(int hold);

 private:
  Browser() = default;
  bool Connect(const std::string& webSocketUrl, std::u16string* error);
  bool AttachFirstPage(std::u16string* error);
  void OnEvent(const std::string& method, const devtools::Json& params, const std::string& session);
  // Removes the profile folder; `browserEnded` when the browser is known to have ended.
  void RemoveProfile(bool browserEnded);
  Page* AddPage(const std::string& targetId, const std::string& sessionId, const std::string& openerId);
  // The interception of document requests in `session`, as HoldRequests set it.
  void SendInterception(const std::string& session);
  void ReleaseExpired();
  // Answers the holds whose time ran out while the script does not process
  // its messages (nobody else reads the connection then).
  void WatchHolds();
  void StopWatching();

  LaunchSettings settings_;
  std::unique_ptr<os::StartedProgram> process_;
  std::unique_ptr<devtools::Connection> connection_;
  std::u16string profile_;
  uint16_t port_ = 0;
  bool closed_ = false;
  std::map<std::string, std::unique_ptr<Page>> pages_;  // by target id
  std::vector<std::string> opened_;                     // target ids this layer created or followed
  std::string current_;
  std::u16string lastDialog_;
  bool recordEvents_ = false;
  std::vector<BrowserEvent> events_;
  std::map<std::string, std::string> titles_;  // the last title of each page, by target id
  std::map<std::string, std::vector<std::string>> openedBy_;  // opener -> the windows it opened, in order
  std::map<std::string, std::vector<int>> closeWhenOpened_;   // opener -> ordinals of windows to close on arrival
  bool holdBefore_ = false, holdError_ = false;
  struct Held {
    std::string session, requestId;
    uint64_t deadline;
  };
  std::map<int, Held> held_;  // by hold number
  int nextHold_ = 1;
  std::thread watcher_;
  std::mutex watcherLock_;
  std::condition_variable watcherWake_;
  bool watcherStop_ = false;
};

}  // namespace orba::browser
