// The browser object and the page's objects as scripts reach them: member
// calls by name (any case), values both ways, collections, frames, Quit.
#include "engine/builtins/browser/browser_object.h"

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
  while ((!lang::IsZero(Get(app, u"Busy")) || Text(Get(app, u"ReadyState")) != "4") && platform::TickCountMs() < end)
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

TEST(BrowserObjectQuit, QuitEndsTheBrowser) {
  std::u16string error;
  std::shared_ptr<browser::Browser> b = browser::Browser::Launch(TestLaunchSettings(), &error);
  ASSERT_NE(b, nullptr) << Utf16ToUtf8(error);
  const std::u16string profile = b->ProfileFolder();
  const Value app = Value::Object(new BrowserObject(b));
  Value r;
  ASSERT_TRUE(com::AsAutomationObject(app)->Invoke(u"Quit", InvokeKind::kMethod, {}, nullptr, r).ok);
  EXPECT_FALSE(b->IsOpen());
  EXPECT_FALSE(platform::DirectoryExists(profile));
  EXPECT_FALSE(com::AsAutomationObject(app)->Invoke(u"Busy", InvokeKind::kMethodOrGet, {}, nullptr, r).ok);
}

}  // namespace
}  // namespace orba::testing
