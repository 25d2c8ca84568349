// The browser functions on a page: read an element's data, set it, click a
// link, read and replace an element's markup, hand out a frame. Each call
// finds its element with one script run inside the page (more only where
// frames of another site split the page), inside the retry frame: up to 11
// attempts, stopping early once the page has been complete for two
// attempts in a row.
#pragma once

#include <functional>
#include <string>

namespace orba::browser {

class Browser;

// Where a call looks: the current page of `browser`, or one of its frames
// (a frame window object); empty frame: the top document.
struct Scope {
  Browser* browser = nullptr;
  std::string targetId;  // the page of `frameId`
  std::string frameId;
};

// The working context of one script thread.
struct BrowserContext {
  std::u16string submitName;  // the submit button last pressed in the HTML form window
  bool textWritten = false;   // the last write put a text into a text field or a text area
  // Moves the real mouse cursor to a screen point (the mouse option).
  std::function<void(int x, int y)> moveCursor;
  // The run is being stopped: waits end early.
  std::function<bool()> stopRequested;
  // One round of the thread's message processing during waits.
  std::function<void()> pump;
  int attempts = 0;  // the attempts the last call made
};

struct ElementQuery {
  std::u16string name;
  std::u16string value;
  int nth = 0;
  int column = 0;
  bool fomGetValue = false;  // the value was FOM_GETVALUE: no filter, option values
};

// What IEGETDATA gives.
struct ElementData {
  enum class Kind { kNone, kText, kBool } kind = Kind::kNone;
  std::u16string text;
  bool flag = false;
};

// What IESETDATA writes.
struct WriteData {
  enum class Kind { kText, kBool, kNumber } kind = Kind::kText;
  std::u16string text;  // the text form (also of Booleans and numbers)
  bool flag = false;
  double number = 0;
};

ElementData GetElementData(const Scope& scope, const ElementQuery& query, BrowserContext& context);
bool SetElementData(const Scope& scope, const WriteData& data, const ElementQuery& query, int mouse, BrowserContext& context);
bool ClickLink(const Scope& scope, const std::u16string& text, int nth, bool exactOnly, BrowserContext& context);
// "" when not found.
std::u16string GetElementSource(const Scope& scope, const std::u16string& tag, int nth, BrowserContext& context);
bool SetElementSource(const Scope& scope, const std::u16string& markup, const std::u16string& tag, int nth,
                      BrowserContext& context);

struct FrameAnswer {
  bool found = false;
  int count = -1;       // for "-1": the number of documents
  Scope frame;          // otherwise the frame found
};
FrameAnswer GetFrame(const Scope& scope, const std::u16string& frame, BrowserContext& context);

// The current page's state: loading (busy) and the document's readyState
// as a number (0 none, 1 loading, 3 interactive, 4 complete); false when
// the page does not answer.
bool ReadPageState(const Scope& scope, bool& busy, int& readyState, std::u16string* url = nullptr,
                   std::u16string* title = nullptr);

}  // namespace orba::browser
