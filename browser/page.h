// One page (a browser tab or window) and its frames. The element rules run
// in a world of our own inside each frame, created when first needed and
// forgotten when the frame's document goes; frames of another site live in
// processes of their own and are reached through their own sessions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/devtools/types.h"

namespace orba::browser {

class Browser;
struct ScriptResult;  // script_result.h

class Page {
 public:
  Page(Browser& browser, std::string targetId, std::string sessionId, std::string openerId);

  const std::string& TargetId() const { return targetId_; }
  const std::string& SessionId() const { return sessionId_; }
  const std::string& OpenerId() const { return openerId_; }
  bool Closed() const { return closed_; }
  bool Crashed() const { return crashed_; }
  void MarkClosed() { closed_ = true; }
  void MarkCrashed() { crashed_ = true; }

  // Turns on the events this page needs (answers not awaited).
  void Start();
  // Whether `session` is this page's or one of its frames'.
  bool OwnsSession(const std::string& session) const;
  void OnEvent(const std::string& method, const devtools::Json& params, const std::string& session);

  // The top frame's id ("" when the page does not answer).
  std::string MainFrame();
  // The element rules in `frameId` with `request` (see element_rules.js).
  ScriptResult RunRules(const std::string& frameId, const devtools::Json& request);
  // Calls `declaration` (a script function) on the element the last rules
  // run remembered in `frameId`, with `arguments`; the result as data.
  ScriptResult CallOnRemembered(const std::string& frameId, const std::string& declaration, const devtools::Json& arguments);
  // The remote id of that element (for protocol commands that take one).
  std::string RememberedElementId(const std::string& frameId);
  // The frame at `path` (indices as the page's window.frames counts them)
  // below `frameId`; "" when there is none.
  std::string FrameAt(const std::string& frameId, const std::vector<int>& path);

  // The id of our world in `frameId` (0 when the frame does not answer).
  int WorldContext(const std::string& frameId);
  // The address of a frame in a process of its own, as the browser tells it.
  void NoteFrameAddress(const std::string& frameId, const std::string& url);

  // Starts loading `url`; the page is busy until the top frame stops loading.
  bool Navigate(const std::string& url);
  bool Loading() const { return loading_; }
  // The top document's address as the last navigation event gave it.
  const std::string& Url() const { return url_; }
  // Whether a request for a new top document waits for the script: the
  // page's document cannot be reached meanwhile (the browser keeps the
  // commands for it until the navigation is decided).
  bool TopHeld();
  // A command in the session that owns `frameId` (the page's own for "").
  devtools::Reply Command(const std::string& method, const devtools::Json& params, const std::string& frameId = {});

 private:
  const std::string& SessionOf(const std::string& frameId) const;
  // The id of our world in `frameId`, created when missing; 0 on failure.
  int ContextOf(const std::string& frameId, ScriptResult& failure);
  ScriptResult Call(const std::string& frameId, const devtools::Json& params);
  // The child of `parent` at `index` of its window.frames.
  std::string ChildAt(const std::string& parent, int index);
  void ForgetContexts(const std::string& session);
  bool IsTop(const std::string& frameId, const std::string& session) const;
  void TopArrived();
  void OnRequestPaused(const devtools::Json& params, const std::string& session);
  // Records an event of this page for the browser's listeners.
  void Note(BrowserEvent::Kind kind, const std::string& frameId, bool top, const std::string& text);
  // The top document's loading, of 100 (-1 when it has ended).
  void Progress(int ofHundred);
  void BeginDownload();
  // BeforeNavigate2 of a frame whose request was never paused, before its arrival.
  void TellUntold(const std::string& frameId, bool top);
  // The loading's start, held back until BeforeNavigate2 has been told.
  void BeginDeferred();

  Browser& browser_;
  std::string targetId_, sessionId_, openerId_;
  std::string mainFrame_;
  bool closed_ = false;
  bool crashed_ = false;
  bool loading_ = false;
  std::string url_;
  std::map<std::string, int> contexts_;                // frame id -> our world's context
  std::map<std::string, std::string> frameSessions_;  // frame id -> session of a frame in a process of its own
  std::map<std::string, std::string> frameParents_;   // such a frame -> its parent frame
  std::map<std::string, std::string> frameUrls_;      // frame id -> its document's address
  int windowsAnnounced_ = 0;                          // windows this page started to open
  bool downloading_ = false;                          // the top frame's loading as its events tell it
  std::string topArriving_;                           // the top document being fetched, until it is known to have come
  bool beginAfterPause_ = false;                      // BeforeNavigate2 of the top document comes from its held request
  bool beginDeferred_ = false;                        // the loading's start waits for it
  std::map<std::string, std::string> errorsTold_;
  std::map<std::string, std::string> untold_;         // frame id -> the address whose BeforeNavigate2 waits for its paused request
  std::vector<int> topHolds_;                         // the holds of requests for a new top document     // frame id -> the address whose failure was told from its held request
};

// The world the rules run in.
inline constexpr const char* kWorldName = "orba";

// The element rules (element_rules.js).
extern const char* const kElementRulesScript;

}  // namespace orba::browser
