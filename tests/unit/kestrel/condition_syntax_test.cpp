/*
 * Checks the text ConditionSyntaxMessage gives for a breakpoint condition. It is empty when the
 * condition parses; otherwise it names the 1-based character of the fault and the text before it.
 * The messages come in English, and in Japanese after SetMessagesInJapanese(true).
 */
#include "kestrel/debugger/condition_syntax.h"

#include <gtest/gtest.h>

#include "engine/common/message_language.h"

namespace orba::kestrel {
namespace {

TEST(ConditionSyntax, TheMessageSaysWhatIsWrongAndWhere) {
  struct Case {
    const char16_t* condition;
    const char16_t* message;  // empty: the condition parses
  } cases[] = {
      {u"I = 3 AND NOSUCHFUNCTION(I)", u""},
      {u"I = * 3", u"The condition is wrong at character 5 (after \"I =\"): \"*\" cannot stand here"},
      {u"I >", u"The condition is wrong at character 4 (after \"I >\"): it ends where a value must follow"},
      {u"(I = 3", u"The condition is wrong at character 1: this \"(\" is never closed"},
      {u"S = \"ab", u"The condition is wrong at character 5 (after \"S =\"): the string \"ab has no closing quote"},
  };
  // The first case names an unknown function yet parses, so only syntax is judged; in "I = * 3"
  // the star is character 5.
  for (const Case& c : cases) EXPECT_EQ(ConditionSyntaxMessage(c.condition), c.message);
  SetMessagesInJapanese(true);
  EXPECT_EQ(ConditionSyntaxMessage(u"I = 3 4"), u"条件式の 7 文字目が正しくありません (\"I = 3\" の後): \"4\" はここに置けません");
  // English is restored here so that later tests get English messages.
  SetMessagesInJapanese(false);
}

}  // namespace
}  // namespace orba::kestrel
