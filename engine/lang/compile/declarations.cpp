/*
 * Turns DIM, constant and HASHTBL operand text into declaration records that hold compiled
 * expressions. CompileDeclarations splits a DIM list and passes each item to CompileDeclaration,
 * which separates the name, the array bounds and the initialiser values. CompileConstant and
 * CompileHashTables split their "name = value" text the same way, using FindTopLevel to locate the
 * "=".
 */
#include "engine/lang/compile/declarations.h"

#include "engine/lang/data/number_text.h"

namespace orba::lang {

// Example: "a[2, 3] = 1, 2" gives name a, two bounds and the values 1 and 2. For "b =" the item
// has an initialiser marked empty, and values holds one compiled empty expression.
DeclaredItem CompileDeclaration(std::u16string_view item) {
  DeclaredItem d;
  std::u16string_view declared = item;
  std::u16string_view initialiser;
  const size_t eq = FindTopLevel(item, u'=');
  if (eq != std::u16string_view::npos) {
    d.hasInitialiser = true;
    initialiser = TrimControlsView(item.substr(eq + 1));
    d.initialiserEmpty = initialiser.empty();
    declared = item.substr(0, eq);
  }
  declared = TrimControlsView(declared);
  const size_t open = declared.find(u'[');
  if (open == std::u16string_view::npos) {
    d.name = std::u16string(declared);
    if (d.hasInitialiser) d.values.push_back(CompileExpression(initialiser));
    return d;
  }
  d.name = std::u16string(TrimControlsView(declared.substr(0, open)));
  d.hasBounds = true;
  // With no "]", or a "]" before the "[", everything after the "[" is read as bounds.
  const size_t close = declared.rfind(u']');
  const std::u16string_view inner =
      close != std::u16string_view::npos && close > open ? declared.substr(open + 1, close - open - 1)
                                                         : declared.substr(open + 1);
  for (const std::u16string& bound : SplitIndexList(inner)) {
    DeclaredItem::Bound b;
    // An empty bound, as in "a[]", is kept with its empty flag and no expression.
    b.empty = bound.empty();
    if (!b.empty) b.expression = CompileExpression(bound);
    d.bounds.push_back(std::move(b));
  }
  if (d.hasInitialiser) {
    for (const std::u16string& value : SplitTopLevelList(initialiser)) d.values.push_back(CompileExpression(value));
    // Any item that has an initialiser ends with at least one value.
    if (d.values.empty()) d.values.push_back(CompileExpression(u""));
  }
  return d;
}

// Example: "x, y[] = 1, 2" gives x, then "y[] = 1, 2" as one item. An array item with an
// initialiser takes the rest of the text, so its value list keeps its commas. Blank pieces are
// skipped.
std::vector<DeclaredItem> CompileDeclarations(std::u16string_view text) {
  std::vector<DeclaredItem> items;
  std::u16string_view rest = text;
  while (!TrimControlsView(rest).empty()) {
    const size_t comma = FindTopLevel(rest, u',');
    const std::u16string_view piece = comma == std::u16string_view::npos ? rest : rest.substr(0, comma);
    const size_t eq = FindTopLevel(piece, u'=');
    if (eq != std::u16string_view::npos && piece.substr(0, eq).find(u'[') != std::u16string_view::npos) {
      items.push_back(CompileDeclaration(TrimControlsView(rest)));
      break;
    }
    if (!TrimControlsView(piece).empty()) items.push_back(CompileDeclaration(TrimControlsView(piece)));
    if (comma == std::u16string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return items;
}

ConstantDeclaration CompileConstant(std::u16string_view text) {
  ConstantDeclaration c;
  const size_t eq = FindTopLevel(text, u'=');
  if (eq == std::u16string_view::npos) {
    c.malformed = true;
    return c;
  }
  c.name = std::u16string(TrimControlsView(text.substr(0, eq)));
  const std::u16string_view valueText = TrimControlsView(text.substr(eq + 1));
  // A constant is malformed when it has no "=" or when either side is empty; only a well-formed
  // constant gets a compiled value.
  c.malformed = c.name.empty() || valueText.empty();
  if (!c.malformed) c.value = CompileExpression(valueText);
  return c;
}

std::vector<HashTableDeclaration> CompileHashTables(std::u16string_view text) {
  std::vector<HashTableDeclaration> tables;
  for (const std::u16string& item : SplitTopLevelList(text)) {
    const size_t eq = FindTopLevel(item, u'=');
    HashTableDeclaration table;
    table.name = std::u16string(TrimControlsView(std::u16string_view(item).substr(0, eq)));
    // Items with an empty name are dropped. Text after "=" is kept as written and also compiled as
    // the options.
    if (table.name.empty()) continue;
    if (eq != std::u16string::npos) {
      table.hasOptions = true;
      table.optionText = std::u16string(TrimControlsView(std::u16string_view(item).substr(eq + 1)));
      table.options = CompileExpression(table.optionText);
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

}  // namespace orba::lang
