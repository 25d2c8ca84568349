// The element rules of the browser functions against real pages in
// Chromium: each row is one expectation of the rules' tables.
#include "tests/unit/browser/browser_fixture.h"

namespace orba::testing {

PageServer* BrowserTest::server_ = nullptr;
browser::Browser* BrowserTest::browser_ = nullptr;

namespace {

struct GetRow {
  const char* name;
  const char* value;
  int nth;
  int column;
  const char* expected;
};

class ElementRules : public BrowserTest {};

TEST_F(ElementRules, ReadsEveryKindOfElementByNameValueAndTag) {
  Open("/form.html");
  const GetRow rows[] = {
      // name mode, value empty: every element of that name
      {"user", "", 0, 0, "alice"},
      {"USER", "", 0, 0, "alice"},
      {"dup", "", 0, 0, "first"},
      {"dup", "", 1, 0, "first"},
      {"dup", "", 3, 0, "third"},
      {"dup", "", 4, 0, ""},
      {"off", "", 0, 0, "disabled"},
      // value prefixes, name empty
      {"", "ID=userId", 0, 0, "alice"},
      {"", "id = userid ", 0, 0, ""},  // a prefix is matched as written
      {"", "TITLE=your name", 0, 0, "alice"},
      {"", "CLASS=wide", 0, 0, "alice"},
      {"", "VALUE=second", 0, 0, "second"},
      {"", "S_VALUE=ECON", 0, 0, "second"},
      {"", "INNERTEXT=Button text", 0, 0, "bval"},
      {"", "S_INNERTEXT=button t", 0, 0, "bval"},
      {"", "ALT=Send picture", 0, 0, "FALSE"},
      {"", "S_ALT=picture", 0, 0, "FALSE"},
      {"", "ID=heading", 0, 0, ""},  // only form elements and links take part
      // plain value: the element's value (trimmed), or an input's or button's text
      {"", "second", 0, 0, "second"},
      {"spaced", "padded", 0, 0, "  padded  "},
      {"", "Submit button", 0, 0, "FALSE"},
      // check boxes and radio buttons
      {"agree", "", 0, 0, "FALSE"},
      {"news", "", 0, 0, "TRUE"},
      {"size", "", 0, 0, "M"},
      {"size", "", 1, 0, "FALSE"},
      {"size", "", 2, 0, "TRUE"},
      {"size", "VALUE=L", 0, 0, "FALSE"},
      {"color", "", 0, 0, ""},
      // lists, text areas, buttons, links
      {"single", "", 0, 0, "Two"},
      {"multi", "", 0, 0, "Beta\tGamma"},
      {"notes", "", 0, 0, "Line one\nLine two"},
      {"go", "", 0, 0, "FALSE"},
      {"plain", "", 0, 0, "FALSE"},
      {"bb", "", 0, 0, "bval"},
      {"sb", "", 0, 0, "FALSE"},
      {"l1", "", 0, 0, "Same text"},
      // tag mode: index, descendants, tables
      {"TAG=TD", "", 0, 0, "a1"},
      {"TAG=TD", "0", 0, 0, "a1"},
      {"TAG=TD", "-5", 0, 0, "a1"},
      {"TAG=TD", "3", 0, 0, "b1"},
      {"tag = td", "2", 0, 0, "a2"},
      {"TAG=TABLE", "2", 3, 4, "cell 3 4"},
      {"TAG=TABLE", "1", 2, 1, "b1"},
      {"TAG=TABLE", "1", 5, 0, ""},
      {"TAG=DIV", "1", 2, 0, "bold"},
      {"TAG=H1", "1", 1, 0, ""},
      // tag mode: conditions
      {"TAG=DIV", "ID=leaf", 0, 0, "Plain leaf text"},
      {"TAG=DIV", "CLASS=box", 0, 0, "Inner bold"},
      {"TAG=DIV", "CLASSNAME=BOX", 0, 0, "Inner bold"},
      {"TAG=SPAN", "INNERTEXT=Inner bold", 0, 0, ""},
      {"TAG=TD", "INNERTEXT=r2c3", 0, 0, "r2c3"},
      {"TAG=TD", "S_INNERTEXT=r3", 2, 0, "r3c2"},
      {"TAG=DIV", "INNERHTML=Plain leaf text", 0, 0, "Plain leaf text"},
      {"TAG=TD", "cell", 0, 0, "cell 3 4"},
      {"TAG=B", "bold", 0, 0, "bold"},
  };
  for (const GetRow& r : rows) {
    EXPECT_EQ(Get(r.name, r.value, r.nth, r.column), r.expected)
        << "name " << r.name << ", value " << r.value << ", nth " << r.nth << ", column " << r.column;
  }
}

TEST_F(ElementRules, ListValuesAndAddressesUnderTheValueConstant) {
  Open("/form.html");
  EXPECT_EQ(Get("single", "", 0, 0, true), "2");
  EXPECT_EQ(Get("multi", "", 0, 0, true), "b\tc");
  // Addresses compare whole, as the page resolved them.
  EXPECT_EQ(Get("", "HREF=" + server_->Url("/form.html#two")), "Same text");
  EXPECT_EQ(Get("", "SRC=" + server_->Url("/img/send.png")), "FALSE");
  // The submit button last pressed in the form window reads TRUE, once.
  ctx_.submitName = u"go";
  EXPECT_EQ(Get("go"), "TRUE");
  EXPECT_TRUE(ctx_.submitName.empty());
  EXPECT_EQ(Get("go"), "FALSE");
}

TEST_F(ElementRules, WritesFieldsListsBoxesAndButtons) {
  Open("/form.html");
  EXPECT_TRUE(Set(Text("bob"), "user"));
  EXPECT_TRUE(ctx_.textWritten);
  EXPECT_EQ(Get("user"), "bob");
  EXPECT_TRUE(Set(Text("notes text"), "notes"));
  EXPECT_TRUE(ctx_.textWritten);
  EXPECT_EQ(Get("notes"), "notes text");
  EXPECT_TRUE(Set(Text("hidden"), "secret"));
  EXPECT_FALSE(ctx_.textWritten);  // a password field is no text field
  EXPECT_EQ(Log(), "change user|change notes|change secret");

  // A box already in the wanted state is not clicked; otherwise once.
  EXPECT_TRUE(Set(Flag(false), "agree"));
  EXPECT_EQ(Log(), "change user|change notes|change secret|change agree");
  EXPECT_TRUE(Set(Flag(true), "agree"));
  EXPECT_EQ(Get("agree"), "TRUE");
  EXPECT_EQ(Log(), "change user|change notes|change secret|change agree|click agree|change agree|change agree");
  browser::WriteData one{browser::WriteData::Kind::kNumber, u"1", false, 1};
  EXPECT_TRUE(Set(one, "agree"));  // a number is a switch: already on
  EXPECT_EQ(Get("agree"), "TRUE");

  EXPECT_TRUE(Set(Flag(true), "size", "VALUE=L"));
  EXPECT_EQ(Get("size"), "L");

  EXPECT_TRUE(Set(Text("Alpha\tDelta"), "multi"));
  EXPECT_EQ(Get("multi"), "Alpha\tDelta");
  EXPECT_TRUE(Set(Text("three"), "single"));
  EXPECT_EQ(Get("single"), "Three");
  EXPECT_TRUE(Set(Text("1"), "single", "", 0, 0, true));
  EXPECT_EQ(Get("single"), "One");
  EXPECT_FALSE(Set(Text("Nine"), "single"));

  EXPECT_FALSE(Set(Text("x"), "off"));  // disabled
  EXPECT_FALSE(Set(Text("x"), "nosuchfield"));

  EXPECT_TRUE(Set(Text("Relabelled"), "plain"));
  EXPECT_EQ(Get("", "VALUE=Relabelled"), "FALSE");
  EXPECT_TRUE(Set(Text("New leaf"), "TAG=DIV", "ID=leaf"));
  EXPECT_EQ(Get("TAG=DIV", "ID=leaf"), "New leaf");
  EXPECT_FALSE(Set(Flag(false), "TAG=DIV", "ID=leaf"));  // FALSE on a plain element does nothing
}

TEST_F(ElementRules, ClicksButtonsLinksAndPictures) {
  Open("/form.html");
  EXPECT_TRUE(Set(Flag(true), "go"));
  EXPECT_EQ(Log(), "click go|submit|change go");
  Open("/form.html");
  EXPECT_TRUE(Set(Flag(true), "l2"));
  EXPECT_EQ(Log(), "link two");
  Open("/form.html");
  // TAG=IMG with a text: the text is looked for in the source address.
  EXPECT_TRUE(Set(Flag(true), "TAG=IMG", "LOGO"));
  EXPECT_EQ(Log(), "link img");
  EXPECT_FALSE(Set(Flag(true), "TAG=IMG", "ALT=Logo picture"));
}

TEST_F(ElementRules, MouseOptionMovesTheCursorAndClicksThroughTheBrowser) {
  Open("/form.html");
  int moves = 0, x = -1, y = -1;
  ctx_.moveCursor = [&](int px, int py) {
    ++moves;
    x = px;
    y = py;
  };
  EXPECT_TRUE(Set(Flag(true), "news", "", 0, 1));
  EXPECT_EQ(moves, 1);
  EXPECT_GE(x, 4);
  EXPECT_GE(y, 4);
  EXPECT_EQ(Get("news"), "TRUE");  // the mouse option does not change the wanted state: no click
  // Mouse 2: the browser's own mouse input clicks, as a person would.
  EXPECT_TRUE(Set(Flag(true), "agree", "", 0, 2));
  EXPECT_EQ(Get("agree"), "TRUE");
  EXPECT_EQ(Log(), "change news|click agree|change agree|change agree");
  EXPECT_TRUE(Set(Flag(false), "news", "", 0, 1));
  EXPECT_EQ(Get("news"), "FALSE");
}

TEST_F(ElementRules, FileFieldTakesAFileFromTheBrowser) {
  Open("/form.html");
  const std::u16string file = platform::TempFolder() + platform::PathSeparator() + u"orba-upload-test.txt";
  ASSERT_TRUE(platform::WriteWholeFile(file, "upload"));
  EXPECT_TRUE(Set(browser::WriteData{browser::WriteData::Kind::kText, file, false, 0}, "upload"));
  EXPECT_EQ(Get("upload"), "C:\\fakepath\\orba-upload-test.txt");
  platform::RemoveFile(file);
}

TEST_F(ElementRules, LinksByTextPrefixAndCount) {
  struct Row {
    const char* text;
    int nth;
    bool exactOnly;
    bool clicked;
    const char* log;
  } rows[] = {
      {"Same text", 0, false, true, "link one"},
      {"same text", 2, false, true, "link two"},
      {"Same text", 3, false, false, ""},
      {"Other words", 0, false, true, "link three"},
      {"Other words", 0, true, false, ""},
      {"  Other words here  ", 0, true, true, "link three"},
      {"ID=link2", 0, true, true, "link two"},
      {"NAME=l1", 0, true, true, "link one"},
      {"TITLE=First link", 0, true, true, "link one"},
      {"CLASS=nav", 2, true, true, "link two"},
      {"no such link", 0, false, false, ""},
      // The text as shown: a hidden part does not count.
      {"Fourth link", 0, true, true, "link four"},
      {"Fourth hidden link", 0, false, false, ""},
  };
  for (const Row& r : rows) {
    Open("/form.html");
    EXPECT_EQ(browser::ClickLink(Top(), Utf8ToUtf16(r.text), r.nth, r.exactOnly, ctx_), r.clicked) << r.text;
    EXPECT_EQ(Log(), r.log) << r.text;
  }
  Open("/form.html");
  EXPECT_TRUE(browser::ClickLink(Top(), Utf8ToUtf16("HREF=" + server_->Url("/form.html#two")), 0, true, ctx_));
  EXPECT_EQ(Log(), "link two");
}

TEST_F(ElementRules, ReadsAndReplacesMarkup) {
  Open("/form.html");
  EXPECT_EQ(Utf16ToUtf8(browser::GetElementSource(Top(), u"td", 2, ctx_)), "<td>a2</td>");
  EXPECT_EQ(Utf16ToUtf8(browser::GetElementSource(Top(), u" T D ", 0, ctx_)), "<td>a1</td>");
  EXPECT_EQ(Utf16ToUtf8(browser::GetElementSource(Top(), u"TAG=TD", 99, ctx_)), "");
  EXPECT_TRUE(browser::SetElementSource(Top(), u"<td>changed</td>", u"td", 1, ctx_));
  EXPECT_EQ(Get("TAG=TD", "1"), "changed");
  EXPECT_FALSE(browser::SetElementSource(Top(), u"<td>x</td>", u"td", 99, ctx_));
}

TEST_F(ElementRules, TextsWithQuotesBackslashesAndLineBreaksArePassedAsData) {
  Open("/text.html");
  EXPECT_EQ(Get("quote\"name"), "it's \"quoted\"");
  EXPECT_EQ(Get("back\\slash"), "C:\\path\\file");
  EXPECT_EQ(Get("unicode"), "日本語 ✓");
  EXPECT_TRUE(Set(Text("line1\r\nline2"), "area"));
  EXPECT_EQ(Get("area"), "line1\nline2");
  EXPECT_TRUE(Set(Text("');alert(2);('\\\"`${1}`"), "script"));
  EXPECT_EQ(Get("script"), "');alert(2);('\\\"`${1}`");
  EXPECT_TRUE(browser_->LastDialog().empty()) << Utf16ToUtf8(browser_->LastDialog());
}

TEST_F(ElementRules, FramesOfEveryOriginCountInDocumentOrder) {
  Open("/frames.html");
  const GetRow rows[] = {
      {"where", "", 1, 0, "top"},        {"where", "", 2, 0, "top again"}, {"where", "", 3, 0, "frame a"},
      {"where", "", 4, 0, "nested"},     {"where", "", 5, 0, "frame b"},   {"where", "", 6, 0, "frame c"},
      {"where", "", 7, 0, "nested"},     {"where", "", 8, 0, ""},          {"deep", "", 0, 0, "deep value"},
      {"crossBox", "", 0, 0, "FALSE"},   {"siteField", "", 0, 0, "other site"},
      {"TAG=INPUT", "7", 0, 0, "deep value"},
      {"TAG=INPUT", "8", 0, 0, "frame b"},
      {"TAG=TD", "1", 0, 0, "b cell"},
  };
  for (const GetRow& r : rows) EXPECT_EQ(Get(r.name, r.value, r.nth, r.column), r.expected) << r.name << " " << r.nth;
  EXPECT_TRUE(Set(Text("typed"), "where", "", 5));
  EXPECT_EQ(Get("where", "", 5), "typed");
  EXPECT_TRUE(browser::ClickLink(Top(), u"Frame B link", 0, true, ctx_));
  EXPECT_EQ(Get("where", "", 5), "b clicked");
  EXPECT_TRUE(browser::ClickLink(Top(), u"Top link", 0, true, ctx_));

  browser::FrameAnswer count = browser::GetFrame(Top(), u"-1", ctx_);
  EXPECT_TRUE(count.found);
  EXPECT_EQ(count.count, 6);
  browser::FrameAnswer cross = browser::GetFrame(Top(), u"CROSS", ctx_);
  ASSERT_TRUE(cross.found);
  browser::ElementData d = browser::GetElementData(cross.frame, {u"where", u"", 0, 0, false}, ctx_);
  EXPECT_EQ(Utf16ToUtf8(d.text), "b clicked");
  browser::FrameAnswer second = browser::GetFrame(Top(), u"1", ctx_);
  ASSERT_TRUE(second.found);
  d = browser::GetElementData(second.frame, {u"where", u"", 2, 0, false}, ctx_);
  EXPECT_EQ(Utf16ToUtf8(d.text), "nested");  // a frame window's own frames count too
  EXPECT_FALSE(browser::GetFrame(Top(), u"nosuchframe", ctx_).found);
  EXPECT_FALSE(browser::GetFrame(Top(), u"17", ctx_).found);
}

TEST_F(ElementRules, FramesetDocument) {
  Open("/frameset.html");
  EXPECT_EQ(Get("where"), "nested");
  EXPECT_EQ(Get("inA"), "a value");
  EXPECT_EQ(browser::GetFrame(Top(), u"-1", ctx_).count, 4);
}

TEST_F(ElementRules, NewWindowsAndDialogsAreFollowed) {
  Open("/windows.html");
  EXPECT_TRUE(browser::ClickLink(Top(), u"Open window", 0, true, ctx_));
  EXPECT_EQ(Get("inPopup"), "popup value");
  EXPECT_TRUE(browser::ClickLink(Top(), u"Close me", 0, true, ctx_));
  EXPECT_TRUE(browser::ClickLink(Top(), u"Show alert", 0, true, ctx_));
  EXPECT_EQ(Get("after"), "alerted");
  EXPECT_EQ(Utf16ToUtf8(browser_->LastDialog()), "Hello from the page");
  EXPECT_TRUE(browser::ClickLink(Top(), u"Ask", 0, true, ctx_));
  EXPECT_EQ(Get("after"), "confirmed");
}

TEST_F(ElementRules, WaitsForSlowAndChangingPages) {
  // An element that comes while the page is still loading (how many
  // attempts that takes depends on how fast the machine loads the page).
  ASSERT_TRUE(browser_->CurrentPage()->Navigate(server_->Url("/changes.html")));
  EXPECT_EQ(Get("late"), "came later");
  // A complete page without the element: two attempts.
  Open("/form.html");
  EXPECT_EQ(Get("nosuchfield"), "");
  EXPECT_EQ(ctx_.attempts, 2);
  // A page still loading: the element comes with the second half.
  browser_->CurrentPage()->Navigate(server_->Url("/slow/1200/form.html"));
  EXPECT_EQ(Get("notes"), "Line one\nLine two");
  // A page that does not finish: every attempt, then an empty result.
  browser_->CurrentPage()->Navigate(server_->Url("/slow/30000/form.html"));
  EXPECT_EQ(Get("nosuchfield"), "");
  EXPECT_EQ(ctx_.attempts, 11);
}

TEST_F(ElementRules, HugePage) {
  // 6,000 fields with 6,000 links, the markup read back whole.
  ASSERT_TRUE(browser_->CurrentPage()->Navigate(server_->Url("/fields/6000")));
  ASSERT_TRUE(WaitComplete());
  EXPECT_EQ(Get("f5998"), "v5998");
  EXPECT_EQ(Get("f5999"), "FALSE");
  EXPECT_GT(browser::GetElementSource(Top(), u"HTML", 1, ctx_).size(), 100000u);
}

}  // namespace
}  // namespace orba::testing
