/*
 * Runs the element functions on a browser page by sending JSON requests to the page's rules script
 * and reading its JSON answers. PageOf resolves a Scope to a live page and frame. RunSearch and
 * RunSegment walk the documents and re-enter the script in each frame of another origin that the
 * script reports as a hole, carrying one running count so nth matches span documents. Each public
 * function wraps its work in WithRetries, which pumps messages between attempts and stops on
 * success, a fatal answer, a stop request or a page seen complete twice. GetFrame lists documents
 * through the same hole walk and picks one by name or index.
 */
#include "browser/page_functions.h"

#include "browser/browser.h"
#include "browser/page.h"
#include "browser/script_result.h"
#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"
#include "engine/platform/platform.h"

namespace orba::browser {

using devtools::Json;

namespace {

// The page and frame a scope names; null when the page is gone.
Page* PageOf(const Scope& scope, std::string& frame) {
  // A missing or closed browser gives null, which RunSearch then marks as fatal.
  if (!scope.browser || !scope.browser->IsOpen()) return nullptr;
  Page* page = scope.browser->CurrentPage();
  if (!scope.frameId.empty()) {
    // A frame-bound scope stays valid only while its own target is the current page, so an old
    // frame id is never run against a different page.
    if (!page || page->TargetId() != scope.targetId) return nullptr;  // the frame's page is no longer shown
    frame = scope.frameId;
  } else if (page) {
    // Without a frame id the top document's main frame is used; an empty id yields null.
    frame = page->MainFrame();
    if (frame.empty()) return nullptr;
  }
  return page;
}

// One search over the documents from `frame` down, through the frames of
// other sites where the walk meets them (see element_rules.js).
struct Search {
  bool found = false;
  bool fatal = false;
  Json value;         // the script's answer for the element found
  std::string frame;  // the frame it was found in
};

// Runs the script in one frame and resumes after each hole it reports, searching the child frame
// recursively with the shared `counted`, so nth counts continue across documents. Recursion stops
// at depth 16 and the loop after 1000 rounds.
Search RunSegment(Page& page, const std::string& frame, Json request, bool isRoot, int& counted, int depth) {
  Search s;
  request["isRoot"] = isRoot;
  // Resume 0 starts at the document's first entry.
  request["resume"] = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    // Refreshed every round because a child search may have advanced the count.
    request["counted"] = counted;
    const ScriptResult r = page.RunRules(frame, request);
    // A failed run ends the segment unfound; `fatal` carries the script result's own judgement
    // that retrying cannot help.
    if (!r.ok || !r.value.is_object()) {
      s.fatal = r.fatal;
      return s;
    }
    if (r.value.value("found", false)) {
      s.found = true;
      s.value = r.value;
      s.frame = frame;
      return s;
    }
    // An answer without "counted" keeps the previous count.
    counted = r.value.value("counted", counted);
    // Neither found nor holding a hole means this document has nothing more to offer.
    if (r.value.value("final", false) || !r.value.contains("hole")) return s;
    // A frame of another origin: its documents come at this place.
    std::vector<int> path;
    for (const Json& i : r.value["hole"]) path.push_back(i.get<int>());
    // Past depth 16, or when the path names no frame, the child is skipped and the walk resumes
    // after the hole.
    const std::string child = depth < 16 ? page.FrameAt(frame, path) : std::string();
    if (!child.empty()) {
      // allowPartial is dropped once the walk passes a hole, for the child as for the rest of this
      // document.
      request.erase("allowPartial");
      Search inner = RunSegment(page, child, request, false, counted, depth + 1);
      if (inner.found || inner.fatal) return inner;
    }
    // A hole at entry 3 makes the next run start at entry 4.
    request["resume"] = r.value.value("entry", 0) + 1;
    request.erase("allowPartial");
  }
  return s;
}

Search RunSearch(const Scope& scope, const Json& request) {
  std::string frame;
  Page* page = PageOf(scope, frame);
  Search s;
  if (!page) {
    // A missing page of an open browser stays non-fatal, so WithRetries tries again.
    s.fatal = !scope.browser || !scope.browser->IsOpen();
    return s;
  }
  int counted = 0;
  s = RunSegment(*page, frame, request, true, counted, 0);
  // A window that closed under the call: the next attempt looks at the page
  // shown now. A crashed page or a browser that has gone stays final.
  if (s.fatal && page->Closed() && !page->Crashed() && scope.frameId.empty() && scope.browser->IsOpen()) s.fatal = false;
  return s;
}

// The retry frame: `attempt` gives true when it succeeded; `fatal` ends
// the retries at once (the browser or page is gone or does not answer).
template <typename Attempt>
void WithRetries(const Scope& scope, BrowserContext& context, Attempt attempt) {
  // One pump before the first attempt lets pending messages land first.
  if (context.pump) context.pump();
  bool completeBefore = false;
  // Reset per call, so it counts this call's attempts only.
  context.attempts = 0;
  // At most 11 attempts; the last (i == 10) returns without a wait.
  for (int i = 0; i < 11; ++i) {
    bool fatal = false;
    ++context.attempts;
    if (attempt(fatal) || fatal || i == 10) return;
    bool busy = true;
    int readyState = 0;
    // A failed state read counts as not complete.
    const bool complete = ReadPageState(scope, busy, readyState) && !busy && readyState == 4;
    // Two failed attempts in a row on a complete page end the retries.
    if (complete && completeBefore) return;
    completeBefore = complete;
    // Between attempts 11 slices of 20 ms, about 220 ms, with a stop check before each slice.
    for (int w = 0; w < 11; ++w) {
      if (context.stopRequested && context.stopRequested()) return;
      if (scope.browser) scope.browser->Pump(20);
      else platform::SleepMs(20);
      if (context.pump) context.pump();
    }
  }
}

Json QueryJson(const ElementQuery& q) {
  // With fomGetValue the value is sent empty, so the script gets no value filter.
  return {{"name", Utf16ToUtf8(q.name)}, {"value", Utf16ToUtf8(q.fomGetValue ? std::u16string() : q.value)},
          {"nth", q.nth}, {"column", q.column}, {"fomGetValue", q.fomGetValue}};
}

// A missing key gives empty text.
std::u16string Text(const Json& j, const char* key) { return Utf8ToUtf16(j.value(key, std::string())); }

// "TAG=" and the tag without blanks, upper-cased.
std::u16string TagName(const std::u16string& tag) {
  std::u16string t;
  for (char16_t c : tag) {
    if (c != u' ') t += c;
  }
  t = UpperCase(t);
  // " tag = div" becomes "TAG=DIV"; "div" also becomes "TAG=DIV", without a doubled prefix.
  return t.rfind(u"TAG=", 0) == 0 ? t : u"TAG=" + t;
}

}  // namespace

bool ReadPageState(const Scope& scope, bool& busy, int& readyState, std::u16string* url, std::u16string* title) {
  std::string frame;
  Page* page = PageOf(scope, frame);
  if (!page) return false;
  const ScriptResult r = page->RunRules(frame, {{"op", "state"}});
  if (!r.ok || !r.value.is_object()) return false;
  const std::string state = r.value.value("readyState", "");
  // complete maps to 4, interactive to 3, loading to 1, anything else to 0.
  readyState = state == "complete" ? 4 : state == "interactive" ? 3 : state == "loading" ? 1 : 0;
  // Busy also while the page itself reports loading, even if the document says complete.
  busy = page->Loading() || readyState != 4;
  if (url) *url = Text(r.value, "url");
  if (title) *title = Text(r.value, "title");
  return true;
}

ElementData GetElementData(const Scope& scope, const ElementQuery& query, BrowserContext& context) {
  ElementData out;
  WithRetries(scope, context, [&](bool& fatal) {
    Json request = QueryJson(query);
    request["op"] = "get";
    request["submitName"] = Utf16ToUtf8(context.submitName);
    const Search s = RunSearch(scope, request);
    fatal = s.fatal;
    if (!s.found) return false;
    const Json& data = s.value["data"];
    // A Boolean answer ends the retries at once; a text one only when non-empty.
    if (data.value("kind", "") == "bool") {
      out.kind = ElementData::Kind::kBool;
      out.flag = data.value("bool", false);
      // The remembered submit name is cleared once the script reports using it, so it applies only
      // once.
      if (data.value("submitUsed", false)) context.submitName.clear();
    } else {
      out.kind = ElementData::Kind::kText;
      out.text = Text(data, "text");
    }
    // An empty text is no result: the next attempt may find more.
    return !(out.kind == ElementData::Kind::kText && out.text.empty());
  });
  return out;
}

bool SetElementData(const Scope& scope, const WriteData& data, const ElementQuery& query, int mouse, BrowserContext& context) {
  bool result = false;
  WithRetries(scope, context, [&](bool& fatal) {
    Json request = QueryJson(query);
    request["op"] = "set";
    request["mouse"] = mouse;
    Json d = {{"text", Utf16ToUtf8(data.text)}};
    d["kind"] = data.kind == WriteData::Kind::kBool ? "bool" : data.kind == WriteData::Kind::kNumber ? "number" : "text";
    d["bool"] = data.flag;
    d["number"] = data.number;
    request["data"] = d;
    // Reset per attempt, so a failed attempt leaves it false.
    context.textWritten = false;
    const Search s = RunSearch(scope, request);
    fatal = s.fatal;
    if (!s.found) return false;
    const Json& v = s.value;
    result = v.value("result", false);
    context.textWritten = v.value("textWritten", false);
    if (v.contains("point") && context.moveCursor) context.moveCursor(v["point"].value("screenX", 0), v["point"].value("screenY", 0));
    std::string frame;
    // The page is looked up again for the follow-up commands; when it is gone the script's result
    // is returned as it stands.
    Page* page = PageOf(scope, frame);
    if (!page) return result;
    if (v.contains("clickAt")) {
      // The browser's own mouse input: a click the page takes as the user's.
      const double x = v["clickAt"].value("x", 0.0), y = v["clickAt"].value("y", 0.0);
      // Press, then release, at the point the script gave, forming one left click.
      for (const char* type : {"mousePressed", "mouseReleased"}) {
        page->Command("Input.dispatchMouseEvent",
                      {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}});
      }
      // The change op runs in the frame where the element was found.
      if (v.value("changeAfterClick", false)) page->RunRules(s.frame, {{"op", "change"}});
    }
    if (v.contains("filePath")) {
      // A file field takes its file from the browser, not from typed text.
      const std::string element = page->RememberedElementId(s.frame);
      const std::u16string path = os::PathForProgram(scope.browser->Program(), Text(v, "filePath"));
      result = !element.empty() &&
               page->Command("DOM.setFileInputFiles", {{"files", Json::array({Utf16ToUtf8(path)})}, {"objectId", element}},
                             s.frame)
                   .ok;
    }
    // A false result, from the script or from the file command, leads to another attempt.
    return result;
  });
  return result;
}

bool ClickLink(const Scope& scope, const std::u16string& text, int nth, bool exactOnly, BrowserContext& context) {
  bool result = false;
  WithRetries(scope, context, [&](bool& fatal) {
    Json request = {{"op", "link"}, {"text", Utf16ToUtf8(text)}, {"nth", nth}, {"allowPartial", !exactOnly}};
    Search s = RunSearch(scope, request);
    // With exactOnly false, a failed exact search is followed by a partialLink search in the same
    // attempt; a fatal first search skips it.
    if (!s.found && !s.fatal && !exactOnly) {
      request["op"] = "partialLink";
      s = RunSearch(scope, request);
    }
    fatal = s.fatal;
    result = s.found && s.value.value("result", false);
    return result;
  });
  return result;
}

std::u16string GetElementSource(const Scope& scope, const std::u16string& tag, int nth, BrowserContext& context) {
  std::u16string out;
  WithRetries(scope, context, [&](bool& fatal) {
    // nth travels as the value string, with the query's nth and column at 0: tag "a" with nth 2
    // sends name "TAG=A" and value "2".
    const Json request = {{"op", "getsrc"}, {"name", Utf16ToUtf8(TagName(tag))}, {"value", std::to_string(nth)}, {"nth", 0}, {"column", 0}};
    const Search s = RunSearch(scope, request);
    fatal = s.fatal;
    if (s.found) out = Text(s.value["data"], "text");
    // Empty source counts as not found, so the attempt is retried.
    return !out.empty();
  });
  return out;
}

bool SetElementSource(const Scope& scope, const std::u16string& markup, const std::u16string& tag, int nth,
                      BrowserContext& context) {
  bool result = false;
  WithRetries(scope, context, [&](bool& fatal) {
    const Json request = {{"op", "setsrc"}, {"name", Utf16ToUtf8(TagName(tag))}, {"value", std::to_string(nth)},
                          {"nth", 0}, {"column", 0}, {"markup", Utf16ToUtf8(markup)}};
    const Search s = RunSearch(scope, request);
    fatal = s.fatal;
    result = s.found && s.value.value("result", false);
    return result;
  });
  return result;
}

namespace {

// root and path locate the document's frame through FrameAt.
struct FrameDocument {
  std::string frame;  // the frame id ("" until looked up)
  std::string root;   // the segment root it was listed from
  std::vector<int> path;
  std::u16string name;
};

// The collected documents below `frame`, in order, through frames of
// other sites.
bool ListDocuments(Page& page, const std::string& frame, bool isRoot, std::vector<FrameDocument>& out, int depth) {
  // Each entry is either a document, with its path from this root and its name, or a hole whose
  // documents are listed in its place, keeping the page's order.
  const ScriptResult r = page.RunRules(frame, {{"op", "frames"}, {"isRoot", false}});
  if (!r.ok || !r.value.is_object()) return false;
  (void)isRoot;
  for (const Json& e : r.value["entries"]) {
    if (e.contains("hole")) {
      std::vector<int> path;
      for (const Json& i : e["hole"]) path.push_back(i.get<int>());
      const std::string child = depth < 16 ? page.FrameAt(frame, path) : std::string();
      // A child that cannot be listed adds nothing; this level still succeeds.
      if (!child.empty()) ListDocuments(page, child, false, out, depth + 1);
      continue;
    }
    FrameDocument d;
    d.root = frame;
    for (const Json& i : e["path"]) d.path.push_back(i.get<int>());
    d.name = Text(e, "name");
    out.push_back(std::move(d));
  }
  return true;
}

}  // namespace

FrameAnswer GetFrame(const Scope& scope, const std::u16string& frameArg, BrowserContext& context) {
  FrameAnswer answer;
  WithRetries(scope, context, [&](bool& fatal) {
    std::string frame;
    Page* page = PageOf(scope, frame);
    if (!page) {
      fatal = true;
      return false;
    }
    std::vector<FrameDocument> docs;
    if (!ListDocuments(*page, frame, true, docs, 0)) return false;
    // Names match exactly against the upper-cased argument.
    const std::u16string wanted = UpperCase(frameArg);
    // "-1" asks only for the number of documents.
    if (TrimBlanks(frameArg) == u"-1") {
      answer.found = true;
      answer.count = static_cast<int>(docs.size());
      return true;  // a count of 0 is a result too
    }
    const FrameDocument* pick = nullptr;
    for (const auto& d : docs) {
      if (d.name == wanted) {
        pick = &d;
        break;
      }
    }
    if (!pick) {
      const std::u16string t = TrimBlanks(frameArg);
      bool digits = !t.empty();
      for (char16_t c : t) digits = digits && c >= u'0' && c <= u'9';
      // Under 9 digits keeps stoul in range; "2" and "02" both pick the third document.
      if (digits && t.size() < 9) {
        const size_t index = std::stoul(Utf16ToUtf8(t));
        if (index < docs.size()) pick = &docs[index];
      }
    }
    if (!pick) return false;
    // An unresolved frame id makes this attempt fail and retry.
    const std::string id = page->FrameAt(pick->root, pick->path);
    if (id.empty()) return false;
    answer.found = true;
    // The new scope binds the frame to the current target id, which PageOf checks on later calls.
    answer.frame = Scope{scope.browser, page->TargetId(), id};
    return true;
  });
  return answer;
}

}  // namespace orba::browser
