// PUBLIC, CONST and TEXTBLOCK declarations, reserved words, and the reset
// of the stores at the start of a run.
#include <gtest/gtest.h>

#include "expression_test_support.h"

namespace orba::lang::testing {
namespace {

// Fixture helpers: Public and Const compile the declaration text, hand it to the store and return
// the store's message as UTF-8, so an empty string means the declaration was accepted.
class DeclarationTest : public ExpressionTest {
 protected:
  // inModuleBody and isModuleDim go straight to DefinePublic; the tests show inModuleBody makes a
  // repeated public name fail, and both flags together with a dotted name make the global private.
  std::string Public(std::string_view text, bool inModuleBody = false, bool isModuleDim = false) {
    return Utf16ToUtf8(store.DefinePublic(CompileDeclarations(U16(text)), inModuleBody, isModuleDim, Context()));
  }
  std::string Const(std::string_view text) { return Utf16ToUtf8(store.DefineConstant(CompileConstant(U16(text)), Context())); }
};

// A public declared again with the same bounds is accepted without a message, while different
// bounds are reported as a second definition.
TEST_F(DeclarationTest, PublicVariables) {
  EXPECT_EQ(Public("X[3]"), "");
  EXPECT_EQ(Public("X[3]"), "");  // the same bounds again: accepted
  EXPECT_EQ(Public("X[4]"), "It has already been defined: X");
  {
    // The message language is scoped: MessageLanguage lasts until the closing brace, so the checks
    // after it are in English again.
    MessageLanguage japanese(true);
    EXPECT_EQ(Public("X[4]"), "グローバル変数: X は既に定義されています(次元数が違う)");
  }
  // Q[] takes its size from the initializer: the two values 1, 2 give bounds {1}, so bounds hold
  // the highest index, not the element count.
  EXPECT_EQ(Public("P = 5, Q[] = 1, 2"), "");
  EXPECT_EQ(Text(Val("P")), "5");
  EXPECT_EQ(Text(Val("Q[1]")), "2");
  EXPECT_EQ(store.Globals().Slot(store.Globals().FindVariable(u"Q")).bounds, (std::vector<int64_t>{1}));
  // A scalar declared again with an initializer is not rejected; it is given the new value.
  EXPECT_EQ(Public("P = 6"), "");  // accepted again, the value assigned again
  EXPECT_EQ(Text(Val("P")), "6");
  // A name without an initializer in the same list reads as EMPTY.
  EXPECT_EQ(Public("R = 1, S"), "");
  EXPECT_TRUE(Val("S").IsEmpty());
}

TEST_F(DeclarationTest, PublicErrors) {
  // C is made a constant first so that a later PUBLIC C shows that constants block public names.
  ASSERT_EQ(Const("C = 1"), "");
  EXPECT_EQ(Public("TRUE"), "Is a reserved word: TRUE");
  EXPECT_EQ(Public("G_TIME_YY"), "Is a reserved word: G_TIME_YY");
  EXPECT_EQ(Public("C"), "It has already been defined: C");
  // An unknown name and a string as the index give the same message.
  EXPECT_EQ(Public("A[UNKNOWN]"), "Index of the array is wrong:A");
  EXPECT_EQ(Public("A[\"x\"]"), "Index of the array is wrong:A");
  EXPECT_EQ(Public("A?B"), "variable name which is not right: A?B");
  EXPECT_EQ(Public("E ="), "SyntaxError-7");
  // V[1] holds two elements (indices 0 and 1), so three initial values overflow it.
  EXPECT_EQ(Public("V[1] = 1, 2, 3"), "It exceeded array");
  ASSERT_EQ(Public("Y"), "");
  // Y was just declared without trouble; the same declaration inside a module body is reported as
  // already defined.
  EXPECT_EQ(Public("Y", true), "It has already been defined: Y");
  // With optPublic set, even a plain repeated PUBLIC is refused.
  hooks.options.optPublic = true;
  EXPECT_EQ(Public("Y"), "It has already been defined: Y");
  MessageLanguage japanese(true);
  EXPECT_EQ(Public("Y"), "グローバル変数: Y は既に定義されています");
  EXPECT_EQ(Public("C"), "変数: C は既に定義されています");
  EXPECT_EQ(Public("TRUE"), "TRUE は予約語です");
  EXPECT_EQ(Public("A[\"x\"]"), "配列のインデックスが間違っています:A");
  EXPECT_EQ(Public("A B"), "正しくない変数名です: A B");
}

TEST_F(DeclarationTest, ModuleDimIsPrivate) {
  // A dotted name from a module Dim is marked private in the global store, while an ordinary
  // public is not.
  EXPECT_EQ(Public("M.HIDDEN", true, true), "");
  EXPECT_EQ(Public("OPEN"), "");
  EXPECT_TRUE(store.IsGlobalPrivate(store.Globals().FindVariable(u"M.HIDDEN")));
  EXPECT_FALSE(store.IsGlobalPrivate(store.Globals().FindVariable(u"OPEN")));
}

// 1 + 2 is evaluated to 3, so the later C = 3 matches in kind and value and is accepted.
TEST_F(DeclarationTest, Constants) {
  EXPECT_EQ(Const("C = 1 + 2"), "");
  EXPECT_EQ(Text(Val("C")), "3");
  EXPECT_EQ(Const("C = 3"), "");  // same kind, equal
  EXPECT_EQ(Const("C = 4"), "It is multiplex definition: C");
  // The string "3" has a different kind from the number 3, so it counts as a second definition.
  EXPECT_EQ(Const("C = \"3\""), "It is multiplex definition: C");
  // The comma inside the string literal does not split the declaration.
  EXPECT_EQ(Const("T = \"a,b\""), "");
  EXPECT_EQ(Text(Val("T")), "a,b");
  // A missing name, a missing value or both all give SyntaxError-1; the text is streamed so a
  // failure names its case.
  for (const char* bad : {"X", "= 5", "X =", " = "}) EXPECT_EQ(Const(bad), "SyntaxError-1") << bad;
  EXPECT_EQ(Const("NULL = 1"), "Is a reserved word: NULL");
  ASSERT_EQ(Public("V"), "");
  EXPECT_EQ(Const("V = 1"), "It has already been defined: V");
  // A global hash table name also blocks a constant of that name.
  store.DefineHashTables(store.Globals(), CompileHashTables(u"H"), false, true, Context());
  EXPECT_EQ(Const("H = 1"), "It has already been defined: H");
  MessageLanguage japanese(true);
  EXPECT_EQ(Const("C = 4"), "C: 多重定義です");
  EXPECT_EQ(Const("V = 1"), "V は既に定義されています");
}

TEST_F(DeclarationTest, Textblocks) {
  // A new textblock is an empty Unicode string; its text is set separately and kept as given, CR
  // LF included.
  EXPECT_EQ(Utf16ToUtf8(store.DefineTextblock(u"TB", hooks)), "");
  EXPECT_TRUE(Val("TB").IsUnicodeString());
  EXPECT_EQ(Text(Val("TB")), "");
  store.SetTextblockText(u"TB", u"line1\r\nline2");
  EXPECT_EQ(Text(Val("TB")), "line1\r\nline2");
  EXPECT_EQ(Utf16ToUtf8(store.DefineTextblock(u"TB", hooks)), "It is multiplex definition: TB");
  EXPECT_EQ(Utf16ToUtf8(store.DefineTextblock(u"EMPTY", hooks)), "Is a reserved word: EMPTY");
  EXPECT_EQ(Public("TB"), "It has already been defined: TB");
  EXPECT_EQ(Const("TB = 1"), "It has already been defined: TB");
}

TEST_F(DeclarationTest, ReservedWords) {
  // Names that the hooks register as numeric or text special names become reserved; CLICK and
  // GET_WIN_DIR are reserved only through these two entries.
  hooks.numericNames[u"CLICK"] = 1;
  hooks.textNames[u"GET_WIN_DIR"] = u"C:\\Windows";
  for (const char16_t* name : {u"AND", u"OR", u"XOR", u"MOD", u"NULL", u"NOTHING", u"EMPTY", u"TRUE",
                               u"FALSE", u"RESULT", u"TRY_ERRMSG", u"TRY_ERRLINE", u"COM_ERR_FLG",
                               u"G_IMG_X", u"G_IMG_Y", u"G_TIME_WW", u"G_TIME_ZZ2", u"CLICK", u"GET_WIN_DIR"})
    EXPECT_FALSE(store.IsReservedWord(name, hooks).empty()) << Utf16ToUtf8(name);
  // Names are matched whole, not as prefixes: G_TIME alone and RESULTS, one letter longer than
  // RESULT, are free.
  for (const char16_t* name : {u"X", u"PARAM_STR", u"G_TIME", u"RESULTS"})
    EXPECT_TRUE(store.IsReservedWord(name, hooks).empty()) << Utf16ToUtf8(name);
}

TEST_F(DeclarationTest, ResetForRunEmptiesEveryStore) {
  ASSERT_EQ(Public("G = 1"), "");
  ASSERT_EQ(Const("C = 2"), "");
  ASSERT_EQ(Utf16ToUtf8(store.DefineTextblock(u"TB", hooks)), "");
  store.DefineHashTables(store.Globals(), CompileHashTables(u"H"), false, true, Context());
  store.Modules().Add(u"M");
  store.DllNames().Add(u"MessageBoxW");
  // Reading once fills the per-name caches; a reset must not be fooled by them.
  EXPECT_EQ(Text(Val("G + C")), "3");
  // Only a change of generation is required, not any particular new value.
  const uint32_t generation = store.Generation();
  store.ResetForRun();
  EXPECT_NE(store.Generation(), generation);
  EXPECT_EQ(store.Globals().VariableCount(), 0);
  EXPECT_EQ(store.Globals().HashTableCount(), 0);
  EXPECT_EQ(store.ConstantNames().Count(), 0);
  EXPECT_EQ(store.TextblockNames().Count(), 0);
  EXPECT_EQ(store.Modules().Count(), 0);
  EXPECT_EQ(store.DllNames().Count(), 0);
  // After the reset G and C fail to evaluate even though they were just read successfully.
  EXPECT_TRUE(Eval("G").failed);
  EXPECT_TRUE(Eval("C").failed);
  // A name freed by the reset can be declared again from scratch.
  EXPECT_EQ(Public("G = 5"), "");
  EXPECT_EQ(Text(Val("G")), "5");
}

}  // namespace
}  // namespace orba::lang::testing
