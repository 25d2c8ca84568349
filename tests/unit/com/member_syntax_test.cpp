// The member forms cut into their parts, and the checks pass's messages.
#include <gtest/gtest.h>

#include "engine/com/member_syntax.h"
#include "engine/common/message_language.h"
#include "engine/common/utf.h"

namespace orba::com {
namespace {

TEST(MemberSyntax, ChainHeadsAndComponents) {
  size_t slots = 0;
  // Slots are numbered in reading order: the head RE takes 0, the index S takes 1 and the index 1
  // takes 2, so slots ends at 3.
  ChainSyntax c = ParseChain(u"RE.Execute[S].Item[1].Value", slots);
  EXPECT_EQ(c.headKind, HeadKind::kValue);
  EXPECT_EQ(c.headText, u"RE");
  ASSERT_EQ(c.components.size(), 3u);
  EXPECT_EQ(c.components[0].step.name, u"Execute");
  EXPECT_EQ(c.components[0].step.arguments.at(0).valueText, u"S");
  EXPECT_EQ(c.headSlot, 0u);
  EXPECT_EQ(c.components[1].step.arguments.at(0).slot, 2u);
  EXPECT_FALSE(c.components[2].retry);
  EXPECT_EQ(slots, 3u);

  c = ParseChain(u"A[I.X].B", slots);  // dots inside brackets belong to the index
  EXPECT_EQ(c.headText, u"A[I.X]");
  ASSERT_EQ(c.components.size(), 1u);

  // The head call written with brackets is kept in headText with parentheses instead.
  c = ParseChain(u"CREATEOLEOBJ[\"Scripting.Dictionary\"].Count", slots);
  EXPECT_EQ(c.headKind, HeadKind::kObjectCall);
  EXPECT_EQ(c.headText, u"CREATEOLEOBJ(\"Scripting.Dictionary\")");

  // A leading dot gives a with-object head, and a step written with parentheses is recorded only
  // as a retry.
  c = ParseChain(u".Items(2).Name", slots);
  EXPECT_EQ(c.headKind, HeadKind::kWithObject);
  ASSERT_EQ(c.components.size(), 2u);
  EXPECT_TRUE(c.components[0].retryOnly);
  EXPECT_EQ(c.components[0].retry->name, u"Items");
  EXPECT_EQ(c.components[0].retry->arguments.at(0).valueText, u"2");
}

TEST(MemberSyntax, CallArguments) {
  size_t slots = 0;
  // The last piece is empty, so eight comma pieces give seven arguments: an empty middle piece is
  // missing, VAR marks a reference, and both "=" and ":=" name an argument.
  CallSyntax c = ParseCall(u"FSO.GetFolder(P).Files.Add(1, , 3, VAR N, X = 5, Y := \"a=b\", Z >= 2,)", slots);
  EXPECT_TRUE(c.parentheses);
  EXPECT_TRUE(c.closed);
  EXPECT_EQ(c.member, u"Add");
  EXPECT_EQ(c.upperMember, u"ADD");
  EXPECT_EQ(c.target.headText, u"FSO");
  ASSERT_EQ(c.target.components.size(), 2u);
  EXPECT_TRUE(c.target.components[0].retryOnly);  // "GetFolder(P)" is read as "GetFolder[P]"
  const auto& a = c.arguments;
  ASSERT_EQ(a.size(), 7u);
  EXPECT_TRUE(a[1].missing);
  EXPECT_TRUE(a[3].byRef);
  EXPECT_EQ(a[3].valueText, u"N");
  EXPECT_EQ(a[4].name, u"X");
  EXPECT_EQ(a[4].valueText, u"5");
  EXPECT_EQ(a[5].name, u"Y");
  // The "=" inside the quoted text does not split the argument into a name and a value.
  EXPECT_EQ(a[5].valueText, u"\"a=b\"");
  EXPECT_EQ(a[6].name, u"");  // a comparison, not a name
  EXPECT_EQ(a[6].valueText, u"Z >= 2");

  // "VAR" only in upper case with one blank; "1," is one argument.
  c = ParseCall(u"O.M(var n, VARX, 1,)", slots);
  ASSERT_EQ(c.arguments.size(), 3u);
  EXPECT_FALSE(c.arguments[0].byRef);
  EXPECT_FALSE(c.arguments[1].byRef);

  c = ParseCall(u"O.Refresh", slots);
  EXPECT_FALSE(c.parentheses);
  EXPECT_TRUE(c.arguments.empty());
  c = ParseCall(u"O.Refresh()", slots);
  EXPECT_TRUE(c.parentheses);
  EXPECT_TRUE(c.arguments.empty());
  c = ParseCall(u".Close()", slots);
  EXPECT_EQ(c.target.headKind, HeadKind::kWithObject);
  EXPECT_TRUE(c.target.components.empty());
}

TEST(MemberSyntax, BracketArgumentsEndAtAnEmptyPiece) {
  size_t slots = 0;
  // Bracket arguments stop at the first empty piece, so "1, , 3" keeps only "1".
  const auto a = ParseBracketArguments(u"1, , 3", slots);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(ParseBracketArguments(u"key := 2", slots).at(0).name, u"key");
}

TEST(MemberSyntax, AssignmentTargets) {
  size_t slots = 0;
  // A final step with parentheses makes the target indexed; object drops that step, while whole
  // keeps Sheet and Cells.
  AssignmentSyntax a = ParseAssignmentTarget(u"XL.Sheet.Cells(R, F(2))", slots);
  EXPECT_TRUE(a.indexed);
  EXPECT_EQ(a.member, u"Cells");
  ASSERT_EQ(a.indices.size(), 2u);
  EXPECT_EQ(a.indices[1].valueText, u"F(2)");
  EXPECT_EQ(a.object.headText, u"XL");
  EXPECT_EQ(a.whole.components.size(), 2u);

  // Brackets earlier in the chain do not make the target indexed; member is the last name.
  a = ParseAssignmentTarget(u"D.Item[\"k\"].Name", slots);
  EXPECT_FALSE(a.indexed);
  EXPECT_EQ(a.member, u"Name");
  EXPECT_EQ(a.object.components.at(0).step.name, u"Item");

  a = ParseAssignmentTarget(u".Visible", slots);
  EXPECT_EQ(a.object.headKind, HeadKind::kWithObject);
  EXPECT_EQ(a.member, u"Visible");
}

TEST(MemberSyntax, ChecksPassMessages) {
  // English is set first so the texts compared below are the English ones.
  SetMessagesInJapanese(false);
  EXPECT_EQ(CheckChain(u"A..B"), u"SyntaxError-107");
  EXPECT_FALSE(CheckChain(u"A.B[\"..\"].C"));
  EXPECT_FALSE(CheckChain(u"A.B[1..2]"));
  EXPECT_EQ(CheckCall(u"A..B(1)"), u"SyntaxError-108");
  // An unclosed call gets a full sentence, while the doubled dot gets a numbered error.
  EXPECT_EQ(CheckCall(u"A.B(1"), u"An OLE function isn't properly close");
  EXPECT_FALSE(CheckCall(u"A.B(\"..\")"));
  EXPECT_FALSE(CheckCall(u"A.B"));
  SetMessagesInJapanese(true);
  EXPECT_EQ(Utf16ToUtf8(*CheckCall(u"A.B(1")), "OLE関数が正しく閉じていません");
  // English is restored so the rest of the test sees English texts.
  SetMessagesInJapanese(false);

  size_t slots = 0;
  // The head and each index or argument value come out in order: the missing argument adds
  // nothing, VAR N gives N, and the named X gives only 1 + 2.
  const std::vector<std::u16string> e = ExpressionsOf(ParseCall(u"A.B[I].C(VAR N, X = 1 + 2, , 4)", slots));
  EXPECT_EQ(e, (std::vector<std::u16string>{u"A", u"I", u"N", u"1 + 2", u"4"}));
}

}  // namespace
}  // namespace orba::com
