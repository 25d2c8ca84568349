#include "kestrel/debugger/variable_edit.h"

#include <gtest/gtest.h>

#include "engine/common/message_language.h"

namespace orba::kestrel {
namespace {

// A value as the grids see it: its type code and its text.
std::pair<int, std::u16string> Form(const lang::Value& value) { return {value.Type(), lang::ValueToText(value)}; }

TEST(VariableEdit, TypeNamesAndLabels) {
  EXPECT_EQ(VarTypeName(5), u"Double");
  EXPECT_EQ(VarTypeName(8), u"OleStr");
  EXPECT_EQ(VarTypeName(0x2000 | 12), u"Array of Variant");
  EXPECT_EQ(VarTypeName(0x4000 | 3), u"ByRef of Integer");
  EXPECT_EQ(VarTypeName(14), u"");
  EXPECT_EQ(TypeLabel(5, u"1"), u"NUMERICAL");
  EXPECT_EQ(TypeLabel(9, u"12345"), u"POINTER");
  EXPECT_EQ(TypeLabel(9, u"NOTHING"), u"NOTHING");
  EXPECT_EQ(TypeLabel(11, u"True"), u"BOOLEAN type");
  SetMessagesInJapanese(true);
  EXPECT_EQ(TypeLabel(8, u"x"), u"文字型");
  SetMessagesInJapanese(false);
}

TEST(VariableEdit, ControlCharactersTravelAsEscapes) {
  EscapedText shown = EscapeControlCharacters(u"a\tb");
  EXPECT_EQ(shown.text, u"a<#9>b");
  EXPECT_TRUE(shown.replaced);
  // Left unchanged, the tab comes back.
  auto never = [](const std::vector<std::u16string>&) { return false; };
  EXPECT_EQ(Form(InterpretEditedValue(shown.text, 8, shown.replaced, never)), Form(lang::Value::String(u"a\tb")));
  // Without escaped characters in the old value "<#9>" stays as typed;
  // "<#CR>" and "<#TAB>" always become characters.
  EXPECT_EQ(Form(InterpretEditedValue(u"<#9><#CR><#TAB>", 8, false, never)), Form(lang::Value::String(u"<#9>\r\n\t")));
  EXPECT_FALSE(EscapeControlCharacters(u"plain").replaced);
}

TEST(VariableEdit, TypedTextBecomesTheRightKindOfValue) {
  std::vector<std::vector<std::u16string>> asked;
  bool answer = false;
  auto ask = [&](const std::vector<std::u16string>& lines) {
    asked.push_back(lines);
    return answer;
  };
  EXPECT_EQ(Form(InterpretEditedValue(u"42", 5, false, ask)), Form(lang::Value::Number(42)));
  EXPECT_EQ(Form(InterpretEditedValue(u"42", 8, false, ask)), Form(lang::Value::String(u"42")));
  // A number the engine cannot hold is no number: it stays the text typed.
  EXPECT_EQ(Form(InterpretEditedValue(u"1e400", 5, false, ask)), Form(lang::Value::String(u"1e400")));
  EXPECT_TRUE(asked.empty());
  // EMPTY with the first button stays the text "EMPTY".
  EXPECT_EQ(Form(InterpretEditedValue(u"EMPTY", 5, false, ask)), Form(lang::Value::String(u"EMPTY")));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::vector<std::u16string>{u"Type specification", u"STRING type", u"EMPTY type"}));
  answer = true;
  EXPECT_EQ(Form(InterpretEditedValue(u"EMPTY", 5, false, ask)), Form(lang::Value::Empty()));
  EXPECT_EQ(Form(InterpretEditedValue(u"NULL", 5, false, ask)), Form(lang::Value::Null()));
  EXPECT_EQ(InterpretEditedValue(u"NOTHING", 5, false, ask).Type(), lang::Value::Nothing().Type());
  EXPECT_EQ(Form(InterpretEditedValue(u"TRUE", 8, false, ask)), Form(lang::Value::Boolean(true)));
  EXPECT_EQ(asked.back()[2], u"Boolean type");
  // Lower case is a plain text, never asked about.
  const size_t before = asked.size();
  EXPECT_EQ(Form(InterpretEditedValue(u"true", 8, false, ask)), Form(lang::Value::String(u"true")));
  EXPECT_EQ(asked.size(), before);
}

}  // namespace
}  // namespace orba::kestrel
