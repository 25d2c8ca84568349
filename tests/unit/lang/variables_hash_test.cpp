// HASHTBL tables through the language (declarations, reads and writes with
// every access code) and the two containers TUZHash and TUHashedStrList.
#include <gtest/gtest.h>

#include "engine/common/utf.h"
#include "engine/lang/data/hash_table.h"
#include "engine/lang/data/hashed_str_list.h"
#include "expression_test_support.h"

namespace orba::lang::testing {
namespace {

// The fixture adds nothing; Hash, Assign and Val come from ExpressionTest.
class HashTest : public ExpressionTest {};

// Without HASH_CASECARE keys match regardless of case: the second assignment overwrites the value,
// but the key keeps the spelling "abc" it was first stored with.
TEST_F(HashTest, KeysWithoutCaseCareKeepTheirFirstSpelling) {
  Hash("H");
  ASSERT_TRUE(Assign("H[\"abc\"]", "1"));
  ASSERT_TRUE(Assign("H[\"ABC\"]", "2"));
  EXPECT_EQ(Text(Val("H[\"Abc\"]")), "2");
  // [index, HASH_KEY] and [index, HASH_VAL] read the key and the value at a position.
  EXPECT_EQ(Text(Val("H[0, HASH_KEY]")), "abc");
  EXPECT_EQ(Text(Val("H[0, HASH_VAL]")), "2");
  // A missing key reads as EMPTY and records no error.
  EXPECT_TRUE(Val("H[\"missing\"]").IsEmpty());
  EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(HashTest, CaseCareAndSortOptions) {
  // Options are combined by adding them; P has no options and keeps insertion order.
  Hash("C = HASH_CASECARE, S = HASH_SORT, P, B = HASH_CASECARE + HASH_SORT");
  ASSERT_TRUE(Assign("C[\"abc\"]", "1"));
  ASSERT_TRUE(Assign("C[\"ABC\"]", "2"));
  EXPECT_EQ(Text(Val("C[\"abc\"]")), "1");
  // With case care "Abc" is a different key, and it is missing.
  EXPECT_TRUE(Val("C[\"Abc\"]").IsEmpty());
  for (const char* table : {"S", "P"}) {
    ASSERT_TRUE(Assign(std::string(table) + "[\"b\"]", "1"));
    ASSERT_TRUE(Assign(std::string(table) + "[\"a\"]", "2"));
  }
  // In S, "a" comes first although "b" was inserted first; P keeps "b" first.
  EXPECT_EQ(Text(Val("S[0, HASH_KEY]")), "a");
  EXPECT_EQ(Text(Val("S[0, HASH_VAL]")), "2");
  EXPECT_EQ(Text(Val("P[0, HASH_KEY]")), "b");
  // A new key after sorting: the order is sorted again on the next access.
  ASSERT_TRUE(Assign("S[\"0\"]", "3"));
  // The new key "0" sorts before "a", so it moves to position 0.
  EXPECT_EQ(Text(Val("S[0, HASH_KEY]")), "0");
}

TEST_F(HashTest, ExistsRemoveAndRemoveAll) {
  Hash("H");
  ASSERT_TRUE(Assign("H[\"a\"]", "1"));
  ASSERT_TRUE(Assign("H[\"b\"]", "2"));
  // HASH_EXISTS matches "A" to the key "a"; HASH_REMOVE answers true when it removed a key and
  // false the second time, when nothing is left to remove.
  EXPECT_TRUE(Val("H[\"A\", HASH_EXISTS]").BooleanValue());
  EXPECT_FALSE(Val("H[\"z\", HASH_EXISTS]").BooleanValue());
  EXPECT_TRUE(Val("H[\"a\", HASH_REMOVE]").BooleanValue());
  EXPECT_FALSE(Val("H[\"a\", HASH_REMOVE]").BooleanValue());
  EXPECT_EQ(Text(Val("H[0, HASH_KEY]")), "b");
  // Assigning HASH_REMOVEALL to the bare table name empties it.
  ASSERT_TRUE(Assign("H", "HASH_REMOVEALL"));
  EXPECT_FALSE(Val("H[\"b\", HASH_EXISTS]").BooleanValue());
  // The third argument makes the read silent; an index into the empty table gives kEmpty.
  EXPECT_EQ(store.GetValue(u"H[0, HASH_KEY]", Context(), true).Type(), vt::kEmpty);
}

TEST_F(HashTest, AccessErrors) {
  Hash("H");
  // Three keys give positions 0 to 2, so 5 and -1 below are outside the range; errors are cleared
  // so LastError refers only to the reads that follow.
  for (const char* key : {"\"a\"", "\"b\"", "\"c\""}) ASSERT_TRUE(Assign(std::string("H[") + key + "]", "1"));
  hooks.errors.clear();
  EXPECT_TRUE(store.GetValue(u"H[5, HASH_KEY]", Context()).IsEmpty());
  EXPECT_EQ(LastError(), "H[5, HASH_KEY]: It is outside the range");
  EXPECT_TRUE(store.GetValue(u"H[-1, HASH_VAL]", Context()).IsEmpty());
  EXPECT_EQ(LastError(), "H[-1, HASH_VAL]: It is outside the range");
  // Access code 0 and three subscripts are both rejected as wrong specifications, not as range
  // errors.
  EXPECT_TRUE(store.GetValue(u"H[\"a\", 0]", Context()).IsEmpty());
  EXPECT_EQ(LastError(), "H[\"a\", 0]: Specified is wrong");
  EXPECT_TRUE(store.GetValue(u"H[1, 2, 3]", Context()).IsEmpty());
  EXPECT_EQ(LastError(), "H[1, 2, 3]: Specified is wrong");
  // Two subscripts are not accepted for a write, and the write reports failure.
  EXPECT_FALSE(Assign("H[1, 2]", "3"));
  EXPECT_EQ(LastError(), "Invalid writing in HASHTBL: H");
  const size_t before = hooks.errors.size();
  // With the silent flag an out-of-range read still gives EMPTY but adds nothing to hooks.errors.
  EXPECT_TRUE(store.GetValue(u"H[9, HASH_KEY]", Context(), true).IsEmpty());  // silent
  EXPECT_EQ(hooks.errors.size(), before);
  MessageLanguage japanese(true);
  store.GetValue(u"H[5, HASH_KEY]", Context());
  EXPECT_EQ(LastError(), "H[5, HASH_KEY]：範囲外です");
  store.GetValue(u"H[\"a\", 0]", Context());
  EXPECT_EQ(LastError(), "H[\"a\", 0]：指定が間違っています");
  Assign("H[1, 2]", "3");
  EXPECT_EQ(LastError(), "HASHTBLへの無効な書き込み: H");
}

// A LIST stored under a key is indexed with a second subscript: index 1 of ("x", "y") is "y".
TEST_F(HashTest, ArrayValuesUnderAKey) {
  Hash("H");
  ASSERT_TRUE(Assign("H[\"list\"]", "LIST(\"x\", \"y\")"));
  EXPECT_EQ(Text(Val("H[\"list\", 1]")), "y");
  EXPECT_TRUE(store.GetValue(u"H[\"list\", 2]", Context()).IsEmpty());
  // Index 2 past the two elements is reported as a wrong specification, not as outside the range.
  EXPECT_EQ(LastError(), "H[\"list\", 2]: Specified is wrong");
}

TEST_F(HashTest, DeclarationOptionsAreChecked) {
  // Options must be the named HASH constants: a bare number, an expression adding anything else,
  // or a string make DefineHashTables return -1.
  EXPECT_EQ(store.DefineHashTables(frame, CompileHashTables(u"Z = 5"), false, false, Context()), -1);
  EXPECT_EQ(LastError(), "5: Specified is wrong");
  EXPECT_EQ(store.DefineHashTables(frame, CompileHashTables(u"Z = HASH_SORT + 1"), false, false, Context()), -1);
  EXPECT_EQ(LastError(), "HASH_SORT + 1: Specified is wrong");
  EXPECT_EQ(store.DefineHashTables(frame, CompileHashTables(u"Z = \"x\""), false, false, Context()), -1);
  {
    MessageLanguage japanese(true);
    store.DefineHashTables(frame, CompileHashTables(u"Z = 5"), false, false, Context());
    EXPECT_EQ(LastError(), "5：指定が間違っています");
  }
  // Declared again: emptied, first options kept, a new option still checked.
  EXPECT_EQ(store.DefineHashTables(frame, CompileHashTables(u"H = HASH_CASECARE"), false, false, Context()), 0);
  ASSERT_TRUE(Assign("H[\"a\"]", "1"));
  // The table is emptied, but CaseCare set by the first declaration stays on.
  EXPECT_EQ(store.DefineHashTables(frame, CompileHashTables(u"H"), false, false, Context()), 0);
  EXPECT_FALSE(Val("H[\"a\", HASH_EXISTS]").BooleanValue());
  EXPECT_TRUE(frame.HashTable(0).CaseCare());
  // Even for an existing table a new option is checked, and 3 is refused.
  EXPECT_EQ(store.DefineHashTables(frame, CompileHashTables(u"H = 3"), false, false, Context()), -1);
}

TEST_F(HashTest, GlobalTablesAreReachedFromAnyFrame) {
  THensuFmt& globals = store.Globals();
  // DefineHashTables returns the table's index: G gets 0 and M.P gets 1, and the third argument
  // marks M.P private.
  EXPECT_EQ(store.DefineHashTables(globals, CompileHashTables(u"G"), false, true, Context()), 0);
  EXPECT_EQ(store.DefineHashTables(globals, CompileHashTables(u"M.P"), true, true, Context()), 1);
  EXPECT_TRUE(store.IsGlobalHashPrivate(1));
  EXPECT_FALSE(store.IsGlobalHashPrivate(0));
  ASSERT_TRUE(Assign("G[\"k\"]", "\"v\""));
  // A fresh frame stands for a function's frame; the global G is reached from it, with "K"
  // matching "k".
  THensuFmt other(true);
  EvalContext inFunction{store, hooks, other};
  EXPECT_EQ(Text(Evaluate(CompileExpression(u"G[\"K\"]"), inFunction).value), "v");
  // A local table of the same name comes first.
  store.DefineHashTables(other, CompileHashTables(u"G"), false, false, inFunction);
  EXPECT_TRUE(Evaluate(CompileExpression(u"G[\"K\"]"), inFunction).value.IsEmpty());
  // Module code sees its own table unqualified.
  other.moduleName = u"M";
  // With moduleName M, the unqualified P resolves to M.P, and the subscript 1 becomes the text key
  // "1".
  ASSERT_TRUE(store.PutValue(u"P[1]", Value::Number(7), inFunction));
  EXPECT_EQ(Text(globals.HashTable(globals.FindHashTable(u"M.P")).Get(u"1")), "7");
}

// Put answers true for a new key and false when an existing key, matched without case, is
// overwritten; KeyAt keeps the first spelling in insertion order and gives nullptr outside
// 0..Count()-1.
TEST(TUZHash, PutGetRemoveAndOrder) {
  TUZHash table;
  EXPECT_TRUE(table.Put(u"b", Value::Number(1)));
  EXPECT_TRUE(table.Put(u"a", Value::Number(2)));
  EXPECT_FALSE(table.Put(u"B", Value::Number(3)));
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(*table.KeyAt(0), u"b");
  EXPECT_EQ(table.Get(u"b").DoubleValue(), 3);
  EXPECT_TRUE(table.Get(u"zz").IsEmpty());
  EXPECT_EQ(table.KeyAt(2), nullptr);
  EXPECT_EQ(table.KeyAt(-1), nullptr);
  // Remove also matches without case, and the remaining "a" moves up to position 0.
  EXPECT_TRUE(table.Remove(u"B"));
  EXPECT_FALSE(table.Remove(u"B"));
  EXPECT_EQ(*table.KeyAt(0), u"a");

  // This table keeps "b" and "B" apart, and its order puts digits first ("10" before "9", text
  // order) and each lower-case letter before its upper-case one, which plain code-unit order would
  // not give.
  TUZHash sorted(true, true);
  for (const char16_t* key : {u"b", u"B", u"a", u"A", u"10", u"9"}) sorted.Put(key, Value::String(key));
  std::u16string order;
  for (int i = 0; i < sorted.Count(); ++i) order += *sorted.KeyAt(i) + u" ";
  EXPECT_EQ(order, u"10 9 a A b B ");
  // ValueAt follows the sorted order, so position 2 holds the value stored under "a".
  EXPECT_EQ(sorted.ValueAt(2)->StringText(), u"a");

  TUZHash copy;
  // CopyFrom takes the options as well as the six entries, so the copy reports CaseCare.
  copy.CopyFrom(sorted);
  EXPECT_TRUE(copy.CaseCare());
  EXPECT_EQ(copy.Count(), 6);
  copy.Clear();
  EXPECT_EQ(copy.Count(), 0);
}

// Add returns the position of a new name and the existing position for a name already present in
// any case; Lookup returns the stored value, which is the position unless set; NameAt keeps the
// spelling, KeyAt the upper-cased form.
TEST(TUHashedStrList, CaseInsensitiveWithInsertionOrder) {
  TUHashedStrList list;
  EXPECT_EQ(list.Add(u"Alpha"), 0);
  EXPECT_EQ(list.Add(u"beta"), 1);
  EXPECT_EQ(list.Add(u"ALPHA"), 0);  // present: its value
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Lookup(u"alpha"), 0);
  EXPECT_EQ(list.Lookup(u"gamma"), -1);
  EXPECT_EQ(list.NameAt(0), u"Alpha");
  EXPECT_EQ(list.KeyAt(0), u"ALPHA");
  // AddWithValue puts Gamma at position 2 but stores 42 as its value; on the existing beta it
  // replaces the value with 7.
  EXPECT_EQ(list.AddWithValue(u"Gamma", 42), 2);
  EXPECT_EQ(list.Lookup(u"GAMMA"), 42);
  EXPECT_EQ(list.ValueAt(2), 42);
  list.AddWithValue(u"beta", 7);
  EXPECT_EQ(list.Lookup(u"BETA"), 7);

  // The true argument makes the list case-sensitive.
  TUHashedStrList sensitive(true);
  sensitive.Add(u"x");
  EXPECT_EQ(sensitive.Lookup(u"X"), -1);
  EXPECT_EQ(sensitive.Lookup(u"x"), 0);

  TUHashedStrList copy;
  // CopyFrom carries the values, so "gamma" still looks up 42; Clear removes them with the names.
  copy.CopyFrom(list);
  EXPECT_EQ(copy.Lookup(u"gamma"), 42);
  copy.Clear();
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(copy.Lookup(u"gamma"), -1);
}

// Short lists are searched in order and long ones through an index: every
// name must stay found, with its value, on both sides of that switch.
TEST(TUHashedStrList, LongListsStayFound) {
  // After each of the thirty adds, every earlier name is looked up in upper case, and adding NAME0
  // again must return 0 without growing the list.
  TUHashedStrList list;
  for (int i = 0; i < 30; ++i) {
    const std::u16string name = u"name" + Utf8ToUtf16(std::to_string(i));
    EXPECT_EQ(list.Add(name), i);
    for (int j = 0; j <= i; ++j) {
      const std::u16string earlier = u"NAME" + Utf8ToUtf16(std::to_string(j));
      ASSERT_EQ(list.PositionOf(earlier), j) << "after " << i + 1 << " names";
    }
    EXPECT_EQ(list.Add(u"NAME0"), 0);
  }
  // On an existing name AddWithValue returns its position 2 and sets the value to 99.
  EXPECT_EQ(list.AddWithValue(u"name2", 99), 2);
  EXPECT_EQ(list.Lookup(u"NAME2"), 99);
  EXPECT_EQ(list.Lookup(u"name30"), -1);
  // Switching to case-sensitive after the list is filled makes the upper-case spelling unknown
  // while the stored spelling is still found.
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.Lookup(u"NAME2"), -1);
  EXPECT_EQ(list.Lookup(u"name2"), 99);
  // PositionOf gives the position while Lookup gives the value, which differ for name2.
  EXPECT_EQ(list.PositionOf(u"name26"), 26);
  TUHashedStrList copy;
  copy.CopyFrom(list);
  EXPECT_EQ(copy.PositionOf(u"name28"), 28);
  copy.Clear();
  // After Clear positions start again at 0 and old names are gone.
  EXPECT_EQ(copy.Add(u"x"), 0);
  EXPECT_EQ(copy.PositionOf(u"name28"), -1);
}

}  // namespace
}  // namespace orba::lang::testing
