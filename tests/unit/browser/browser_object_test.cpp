// The browser object and the page's objects as scripts reach them: member
// calls by name (any case), values both ways, collections, frames, Quit.
#include "engine/builtins/browser/browser_object.h"

#include "engine/builtins/browser/browser_events.h"

#include "tests/unit/browser/browser_fixture.h"

namespace orba::testing {
namespace {

using builtins::BrowserObject;
using builtins::DomObject;
using com::InvokeKind;
using com::MemberArgument;
using lang::Value;

class BrowserObjectTest : public BrowserTest {
 protected:
  // obj.member(args...) as a script's chain reads it.
  static Value Get(const Value& object, std::u16string_view member, std::vector<Value> args = {}) {
    std::vector<MemberArgument> in;
    for (auto& a : args) in.push_back(MemberArgument{a, {}, false, false});
    Value result;
    const com::InvokeOutcome o = com::AsAutomationObject(object)->Invoke(member, InvokeKind::kMethodOrGet, in, nullptr, result);
    EXPECT_TRUE(o.ok) << Utf16ToUtf8(member) << ": " << Utf16ToUtf8(o.error);
    return result;
  }
  static bool Put(const Value& object, std::u16string_view member, const Value& value) {
    Value ignored;
    return com::AsAutomationObject(object)->Invoke(member, InvokeKind::kPut, {}, &value, ignored).ok;
  }
  static std::string Text(const Value& v) { return Utf16ToUtf8(lang::ValueToText(v)); }
};

TEST_F(BrowserObjectTest, DocumentElementsAndCollections) {
  // The object shares the suite's browser without owning it.
  const Value app = Value::Object(new BrowserObject(std::shared_ptr<browser::Browser>(browser_, [](browser::Browser*) {})));
  Get(app, u"Navigate", {Value::String(Utf8ToUtf16(server_->Url("/frames.html")))});
  // Busy until the page and its frames have loaded: each round waits for
  // the browser's next events.
  const uint64_t end = platform::TickCountMs() + kPageLimitMs;
  while ((lang::IsZero(Get(app, u"Busy")) == false || Text(Get(app, u"ReadyState")) != "4") && platform::TickCountMs() < end)
    browser_->Pump(50);
  EXPECT_EQ(Text(Get(app, u"BUSY")), "False");
  EXPECT_EQ(Text(Get(app, u"readystate")), "4");
  EXPECT_EQ(Text(Get(app, u"LocationURL")), server_->Url("/frames.html"));
  EXPECT_EQ(Text(Get(app, u"LocationName")), "Frames page");

  const Value doc = Get(app, u"Document");
  EXPECT_EQ(Text(Get(doc, u"TITLE")), "Frames page");
  EXPECT_NE(Text(Get(Get(doc, u"body"), u"innerHTML")).find("topOnly"), std::string::npos);
  const Value inputs = Get(doc, u"getElementsByTagName", {Value::String(u"INPUT")});
  EXPECT_EQ(Text(Get(inputs, u"length")), "3");
  std::vector<Value> items;
  ASSERT_TRUE(com::AsAutomationObject(inputs)->Enumerate(items).ok);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(Text(Get(items[1], u"Name")), "topOnly");
  EXPECT_TRUE(Put(items[1], u"value", Value::String(u"written")));
  EXPECT_EQ(Text(Get(Get(inputs, u"item", {Value::Int32(1)}), u"VALUE")), "written");
  // The old browser's names: all.tags, frames(i), parentWindow.
  EXPECT_EQ(Text(Get(Get(Get(doc, u"all"), u"tags", {Value::String(u"a")}), u"length")), "1");
  const Value frames = Get(doc, u"frames");
  EXPECT_EQ(Text(Get(frames, u"length")), "3");
  EXPECT_EQ(Text(Get(Get(Get(doc, u"frames", {Value::Int32(0)}), u"document"), u"title")), "");
  EXPECT_EQ(Text(Get(Get(doc, u"parentWindow"), u"name")), "");
  // An unknown member fails like an automation object's.
  Value r;
  EXPECT_FALSE(com::AsAutomationObject(doc)->Invoke(u"noSuchMember", InvokeKind::kMethodOrGet, {}, nullptr, r).ok);

  // A click, and events the old way.
  const Value link = Get(Get(doc, u"getElementsByTagName", {Value::String(u"A")}), u"item", {Value::Int32(0)});
  Get(link, u"click");
  EXPECT_NE(Text(Get(app, u"LocationURL")).find("#top"), std::string::npos);
  EXPECT_EQ(Text(Get(items[0], u"fireEvent", {Value::String(u"onchange")})), "True");
}

TEST_F(BrowserObjectTest, FrameWindowsServeTheBrowserFunctions) {
  Open("/frames.html");
  const auto shared = std::shared_ptr<browser::Browser>(browser_, [](browser::Browser*) {});
  const browser::FrameAnswer a = browser::GetFrame(Top(), u"cross", ctx_);
  ASSERT_TRUE(a.found);
  const Value win = builtins::FrameWindowValue(shared, a.frame);
  ASSERT_TRUE(builtins::ScopeOf(win).has_value());
  EXPECT_EQ(Text(Get(win, u"name")), "cross");
  EXPECT_EQ(Text(Get(Get(Get(Get(win, u"document"), u"body"), u"children", {Value::Int32(0)}), u"tagName")), "INPUT");
  const browser::ElementData d = browser::GetElementData(*builtins::ScopeOf(win), {u"where", u"", 0, 0, false}, ctx_);
  EXPECT_EQ(Utf16ToUtf8(d.text), "frame b");
}

// The browser object's events (OLEEVENT): what the handlers get, in order,
// as the main script thread processes its messages.
class BrowserEventsTest : public BrowserObjectTest {
 protected:
  struct Delivered {
    int32_t id;
    std::string function;
    std::vector<Value> parameters;
  };
  void SetUp() override {
    BrowserObjectTest::SetUp();
    app_ = Value::Object(new BrowserObject(std::shared_ptr<browser::Browser>(browser_, [](browser::Browser*) {})));
  }
  void TearDown() override { builtins::DisconnectBrowserEvents(nullptr); }

  bool Route(std::u16string_view event, std::u16string_view function, std::u16string_view iface = u"DWebBrowserEvents2") {
    return builtins::RouteBrowserEvent(app_, iface, event, std::u16string(function), u"",
                                       [this](const std::u16string&, const std::u16string& f, std::vector<Value>& p, int32_t id) {
                                         got_.push_back({id, Utf16ToUtf8(f), p});
                                         // Cancel: BeforeNavigate2's 7th argument, NavigateError's 5th, NewWindow2's 2nd.
                                         const size_t cancel = id == 250 ? 6 : id == 271 ? 4 : 1;
                                         if (f == u"CANCEL") p.at(cancel) = Value::Boolean(true);
                                       });
  }
  // Processes messages (which delivers the events) until `done` holds.
  template <typename Done>
  bool DeliverUntil(Done done) {
    const uint64_t end = platform::TickCountMs() + kPageLimitMs;
    while (!done() && platform::TickCountMs() < end) {
      browser_->Pump(20);
      platform::ProcessPendingMessages();
    }
    return done();
  }
  bool IsApp(const Value& v) const { return v.ObjectPointer() == app_.ObjectPointer(); }
  int Count(int32_t id) const {
    int n = 0;
    for (const Delivered& d : got_) n += d.id == id;
    return n;
  }
  // The position of the first event `id` for the top document (at `url`
  // when given), or -1.
  int TopEvent(int32_t id, const std::string& url = {}) const {
    for (size_t i = 0; i < got_.size(); ++i) {
      const std::vector<Value>& p = got_[i].parameters;
      if (got_[i].id == id && p.size() > 1 && IsApp(p[0]) && (url.empty() || Text(p[1]) == url)) return static_cast<int>(i);
    }
    return -1;
  }

  Value app_;
  std::vector<Delivered> got_;
};

TEST_F(BrowserEventsTest, ANavigationTellsItsStepsInOrder) {
  for (auto [event, function] : {std::pair{u"BeforeNavigate2", u"fucBeforNav"}, {u"NAVIGATECOMPLETE2", u"onNav"},
                                 {u"documentcomplete", u"fucDocComp"}, {u"TitleChange", u"onTitle"},
                                 {u"DownloadBegin", u"onBegin"}, {u"DownloadComplete", u"onEnd"}})
    ASSERT_TRUE(Route(event, function)) << Utf16ToUtf8(event);
  const std::string url = server_->Url("/frames.html");
  Get(app_, u"Navigate", {Value::String(Utf8ToUtf16(url))});
  bool titled = false;
  ASSERT_TRUE(DeliverUntil([&] {
    for (const Delivered& d : got_) titled = titled || (d.id == 113 && Text(d.parameters.at(0)) == "Frames page");
    return TopEvent(259, url) >= 0 && titled;
  }));

  const int before = TopEvent(250, url), navigated = TopEvent(252, url), complete = TopEvent(259, url);
  ASSERT_GE(before, 0);
  ASSERT_GE(navigated, 0);
  EXPECT_LT(before, navigated);
  EXPECT_LT(navigated, complete);
  // BeforeNavigate2 (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel).
  const Delivered& b = got_[before];
  EXPECT_EQ(b.function, "FUCBEFORNAV");
  ASSERT_EQ(b.parameters.size(), 7u);
  EXPECT_EQ(Text(b.parameters[1]), url);
  EXPECT_EQ(Text(b.parameters[6]), "False");
  EXPECT_EQ(Text(got_[navigated].parameters[1]), url);
  EXPECT_EQ(Text(got_[complete].parameters[1]), url);
  // Each frame's document completes before the top one, with its own window.
  int frameDocuments = 0;
  for (int i = before; i < complete; ++i) {
    if (got_[i].id != 259) continue;
    ++frameDocuments;
    EXPECT_TRUE(builtins::ScopeOf(got_[i].parameters[0]).has_value());
    EXPECT_NE(Text(got_[i].parameters[1]).find("frame_"), std::string::npos);
  }
  EXPECT_GE(frameDocuments, 3);
  // The page's loading and its title.
  std::vector<int32_t> order;
  for (int i = before; i <= complete; ++i) {
    const Delivered& d = got_[i];
    if (d.id == 106 || d.id == 104) order.push_back(d.id);
  }
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order.front(), 106);
  EXPECT_EQ(order.back(), 104);
}

// Each event a page's load gives, with the arguments the interface
// declares; the load's progress runs from 0 to 100 of 100, then -1 (done).
TEST_F(BrowserEventsTest, ALoadsEventsCarryTheirDeclaredArguments) {
  const struct {
    const char16_t* event;
    int32_t id;
    size_t arguments;
  } rows[] = {
      {u"NavigateComplete2", 252, 2}, {u"DocumentComplete", 259, 2}, {u"TitleChange", 113, 1},
      {u"ProgressChange", 108, 2},    {u"DownloadBegin", 106, 0},    {u"DownloadComplete", 104, 0},
  };
  for (const auto& row : rows) ASSERT_TRUE(Route(row.event, u"handler"));
  const std::string url = server_->Url("/text.html");
  Get(app_, u"Navigate", {Value::String(Utf8ToUtf16(url))});
  ASSERT_TRUE(DeliverUntil([&] { return TopEvent(259, url) >= 0 && Count(104) > 0; }));
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf16ToUtf8(row.event));
    EXPECT_GT(Count(row.id), 0);
    for (const Delivered& d : got_) {
      if (d.id == row.id) {
        EXPECT_EQ(d.parameters.size(), row.arguments);
      }
    }
  }
  std::vector<std::string> progress;
  for (const Delivered& d : got_) {
    if (d.id != 108) continue;
    EXPECT_EQ(Text(d.parameters.at(1)), "100");
    progress.push_back(Text(d.parameters.at(0)));
  }
  EXPECT_EQ(progress, (std::vector<std::string>{"0", "50", "100", "-1"}));
}

TEST_F(BrowserEventsTest, RoutesAreFoundReplacedAndEnded) {
  // Only the interface's own names; its GUID names it too.
  EXPECT_FALSE(Route(u"DocumentComplete", u"f", u"DWebBrowserEvents"));
  EXPECT_FALSE(Route(u"NoSuchEvent", u"f"));
  EXPECT_FALSE(builtins::RouteBrowserEvent(Value::String(u"IE"), u"DWebBrowserEvents2", u"DocumentComplete", u"F", u"", {}));
  ASSERT_TRUE(Route(u"DocumentComplete", u"first", u"{34a715a0-6587-11d0-924a-0020afc7ac4d}"));
  // A second function for the same event takes its place.
  ASSERT_TRUE(Route(u"DocumentComplete", u"second"));
  Open("/form.html");
  ASSERT_TRUE(DeliverUntil([&] { return TopEvent(259, server_->Url("/form.html")) >= 0; }));
  for (const Delivered& d : got_) EXPECT_EQ(d.function, "SECOND");
  // A document that cannot be fetched.
  ASSERT_TRUE(Route(u"NavigateError", u"onError"));
  Get(app_, u"Navigate", {Value::String(u"http://127.0.0.1:1/nothing.html")});
  ASSERT_TRUE(DeliverUntil([&] { return TopEvent(271) >= 0; }));
  EXPECT_EQ(Text(got_[TopEvent(271)].parameters[1]), "http://127.0.0.1:1/nothing.html");
  // Once ended, nothing more is delivered.
  builtins::DisconnectBrowserEvents(&app_);
  got_.clear();
  Open("/form.html");
  for (int i = 0; i < 5; ++i) platform::ProcessPendingMessages();
  EXPECT_TRUE(got_.empty());
}

// A document request waits for the handlers of BeforeNavigate2 and
// NavigateError: Cancel ends it and the page stays; HTTP error statuses and
// unreachable addresses are told once, with their status.
TEST_F(BrowserEventsTest, HeldRequestsGoOnOrEndAsTheHandlerSays) {
  const std::string unreachable = "http://127.0.0.1:1/nothing.html";
  constexpr int32_t kFailed = -2146697208;  // the browser tells only that it failed
  const struct {
    std::string url;
    const char16_t* onBefore;  // "CANCEL" sets the event's Cancel
    const char16_t* onError;
    int32_t status;  // NavigateError's StatusCode; 0: none comes
    bool arrives;    // the page is shown afterwards
  } rows[] = {
      {server_->Url("/text.html?go"), u"onBefore", u"onError", 0, true},
      {server_->Url("/text.html?stop"), u"CANCEL", u"onError", 0, false},
      {server_->Url("/status/404"), u"onBefore", u"onError", 404, true},
      {server_->Url("/status/500"), u"onBefore", u"CANCEL", 500, false},
      {unreachable, u"onBefore", u"CANCEL", kFailed, false},
      {unreachable, u"onBefore", u"onError", kFailed, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url + " " + Utf16ToUtf8(row.onBefore) + " " + Utf16ToUtf8(row.onError));
    Open("/form.html");
    const std::string before = Text(Get(app_, u"LocationURL"));
    ASSERT_TRUE(Route(u"BeforeNavigate2", row.onBefore));
    ASSERT_TRUE(Route(u"NavigateError", row.onError));
    ASSERT_TRUE(Route(u"DocumentComplete", u"onComplete"));
    got_.clear();
    const int fetched = server_->Hits("/text.html");
    Get(app_, u"Navigate", {Value::String(Utf8ToUtf16(row.url))});
    // While the request waits for the script, the page's state is read
    // without waiting for the document (which the browser keeps back).
    const uint64_t end = platform::TickCountMs() + kPageLimitMs;
    while (!browser_->CurrentPage()->TopHeld() && platform::TickCountMs() < end) browser_->Pump(20);
    const uint64_t asked = platform::TickCountMs();
    EXPECT_EQ(Text(Get(app_, u"Busy")), "True");
    EXPECT_LT(platform::TickCountMs() - asked, static_cast<uint64_t>(browser_->CallTimeoutMs()));
    ASSERT_TRUE(DeliverUntil([&] { return TopEvent(250, row.url) >= 0 && (row.status == 0 || TopEvent(271) >= 0); }));
    // The page settles: loaded, or back where it was.
    ASSERT_TRUE(DeliverUntil([&] { return TopEvent(259) >= 0 || (!row.arrives && WaitComplete(200)); }));
    EXPECT_EQ(Count(250), 1);
    EXPECT_EQ(Count(271), row.status == 0 ? 0 : 1);
    if (row.status != 0) {
      const Delivered& e = got_[TopEvent(271)];
      EXPECT_EQ(Text(e.parameters.at(1)), row.url);
      EXPECT_EQ(Text(e.parameters.at(3)), std::to_string(row.status));
    }
    if (row.arrives && row.url != unreachable) {
      EXPECT_EQ(Text(Get(app_, u"LocationURL")), row.url);
    }
    if (!row.arrives) {
      EXPECT_EQ(Text(Get(app_, u"LocationURL")), before);
      EXPECT_EQ(TopEvent(259), -1);
    }
    if (row.url.find("stop") != std::string::npos) {
      EXPECT_EQ(server_->Hits("/text.html"), fetched);  // never sent
    }
    builtins::DisconnectBrowserEvents(&app_);
  }
}

// A script that does not process its messages cannot stop the browser:
// the request goes on after the time limit, and the event is told late.
TEST_F(BrowserEventsTest, AHeldRequestGoesOnWhenTheScriptDoesNotAnswer) {
  Open("/form.html");
  browser_->SetHoldLimitMs(1000);
  ASSERT_TRUE(Route(u"BeforeNavigate2", u"CANCEL"));
  const std::string url = server_->Url("/text.html?late");
  const int fetched = server_->Hits("/text.html");
  Get(app_, u"Navigate", {Value::String(Utf8ToUtf16(url))});
  const uint64_t end = platform::TickCountMs() + kPageLimitMs;
  while (server_->Hits("/text.html") == fetched && platform::TickCountMs() < end) platform::SleepMs(50);
  browser_->SetHoldLimitMs(10000);
  EXPECT_GT(server_->Hits("/text.html"), fetched);
  ASSERT_TRUE(DeliverUntil([&] { return TopEvent(250, url) >= 0; }));
  EXPECT_TRUE(WaitComplete());
  EXPECT_EQ(Text(Get(app_, u"LocationURL")), url);
}

TEST_F(BrowserEventsTest, ANewWindowCancelledIsClosedAgain) {
  Open("/windows.html");
  const std::string opener = browser_->CurrentPage()->TargetId();
  ASSERT_TRUE(Route(u"NewWindow2", u"cancel"));
  ASSERT_TRUE(Route(u"NewWindow3", u"onNewWindow3"));
  EXPECT_TRUE(browser::ClickLink(Top(), u"Open window", 0, true, ctx_));
  ASSERT_TRUE(DeliverUntil([&] { return got_.size() >= 2; }));
  EXPECT_EQ(got_[0].id, 251);
  EXPECT_EQ(got_[1].id, 273);
  EXPECT_EQ(Text(got_[1].parameters.at(4)), server_->Url("/popup.html"));
  // The new window goes, and the calls work on its opener again.
  ASSERT_TRUE(DeliverUntil([&] { return browser_->CurrentPage() && browser_->CurrentPage()->TargetId() == opener; }));
  EXPECT_EQ(BrowserTest::Get("after"), "");
}

TEST(BrowserObjectQuit, QuitEndsTheBrowser) {
  std::u16string error;
  std::shared_ptr<browser::Browser> b = browser::Browser::Launch(TestLaunchSettings(), &error);
  ASSERT_NE(b, nullptr) << Utf16ToUtf8(error);
  const std::u16string profile = b->ProfileFolder();
  const Value app = Value::Object(new BrowserObject(b));
  int quits = 0;
  ASSERT_TRUE(builtins::RouteBrowserEvent(app, u"DWebBrowserEvents2", u"OnQuit", u"fucQuit", u"",
                                          [&](const std::u16string&, const std::u16string&, std::vector<Value>& p, int32_t id) {
                                            EXPECT_EQ(id, 253);
                                            EXPECT_TRUE(p.empty());
                                            ++quits;
                                          }));
  Value r;
  ASSERT_TRUE(com::AsAutomationObject(app)->Invoke(u"Quit", InvokeKind::kMethod, {}, nullptr, r).ok);
  EXPECT_FALSE(b->IsOpen());
  // OnQuit once, at the next message round.
  platform::ProcessPendingMessages();
  platform::ProcessPendingMessages();
  EXPECT_EQ(quits, 1);
  builtins::DisconnectBrowserEvents(nullptr);
  EXPECT_FALSE(platform::DirectoryExists(profile));
  EXPECT_FALSE(com::AsAutomationObject(app)->Invoke(u"Busy", InvokeKind::kMethodOrGet, {}, nullptr, r).ok);
}

}  // namespace
}  // namespace orba::testing
