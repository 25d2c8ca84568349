// The three forms a member access takes in script text, cut once into
// their parts (a statement is compiled once; the parts are evaluated each
// time it runs, by member_calls.h):
//
//   chain       OBJ.Items[1].Name         inside expressions; arguments in [ ]
//   call        OBJ.Path.Open(p, VAR n)   a statement or a call; ( ) at the end
//   assignment  OBJ.Path.Prop[i] = v      (or Prop(i) = v)
//
// A chain starts at its head: a variable (with its indices), an object
// function written at the head (CREATEOLEOBJ[...], GETACTIVEOLEOBJ[...],
// IEGETFRAME[...], read as a call), or nothing at all inside WITH (".Name").
// Components are cut at "." outside quotes, parentheses and brackets.
//
// Arguments: cut at "," outside quotes, parentheses and brackets, trimmed.
// "name = value" and "name := value" are named arguments when the name is
// a plain name (so "a >= b" stays a comparison). In brackets an empty
// piece ends the list. In a call, an empty piece followed by more
// arguments is a skipped one ("1, , 3"), a trailing one ends the list, and
// "VAR x" passes x by reference.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orba::com {

struct ArgumentSyntax {
  std::u16string name;       // a named argument's name; empty for a positional one
  std::u16string valueText;  // the expression (without "VAR " and the name); empty when skipped
  bool byRef = false;        // written "VAR x": the object's change is stored back into x
  bool missing = false;      // skipped ("1, , 3")
  // Numbers the argument among all expressions of one access (heads and
  // retry forms included), so that a caller can keep their compiled forms
  // in a vector indexed by it.
  size_t slot = 0;
};

struct StepSyntax {
  std::u16string name;  // the member's name as written
  std::vector<ArgumentSyntax> arguments;
};

// One component after the head.
struct ComponentSyntax {
  std::u16string text;  // as written: "Item[1]", "Item(1)"
  StepSyntax step;      // split at its first "["
  // A component written with parentheses ("Item(1)") is tried as written
  // first and then with brackets in their place; a name that holds "("
  // cannot be a member's, so only the bracket form is tried then.
  std::optional<StepSyntax> retry;
  bool retryOnly = false;
};

enum class HeadKind {
  kWithObject,  // ".Name": the innermost WITH value
  kValue,       // a variable, possibly with indices (or a module name, which the caller resolves)
  kObjectCall,  // CREATEOLEOBJ[...] and kin, rewritten as a call with parentheses
};

struct ChainSyntax {
  HeadKind headKind = HeadKind::kValue;
  std::u16string headText;  // "OBJ", "A[1]", "CREATEOLEOBJ(\"X\")"; empty for kWithObject
  size_t headSlot = 0;      // the head's number among the access's expressions (not for kWithObject)
  std::vector<ComponentSyntax> components;
};

struct CallSyntax {
  ChainSyntax target;         // the object whose member is called
  std::u16string member;      // the method's name as written
  std::u16string upperMember;
  std::vector<ArgumentSyntax> arguments;
  bool parentheses = false;   // written with an argument list
  bool closed = true;         // the argument list ends with ")"
};

struct AssignmentSyntax {
  bool indexed = false;       // the target ends with "]" (or ")"): an indexed put
  ChainSyntax object;         // the text before the last "."
  std::u16string member;      // the property's name
  std::vector<ArgumentSyntax> indices;
  ChainSyntax whole;          // the whole target as a chain (read when an indexed put fails)
};

// Parses the forms. Heads and arguments are numbered from `nextSlot` on,
// which is left one past the last.
ChainSyntax ParseChain(std::u16string_view text, size_t& nextSlot);
CallSyntax ParseCall(std::u16string_view text, size_t& nextSlot);
AssignmentSyntax ParseAssignmentTarget(std::u16string_view target, size_t& nextSlot);

// The arguments inside "[...]" and inside a call's "(...)".
std::vector<ArgumentSyntax> ParseBracketArguments(std::u16string_view text, size_t& nextSlot);
std::vector<ArgumentSyntax> ParseCallArguments(std::u16string_view text, size_t& nextSlot);

// Position of the last "." outside quotes, parentheses and brackets, or npos.
size_t LastTopLevelDot(std::u16string_view text);

// ---- Checks (the checks pass; nothing is evaluated) -------------------------------
// The message of a malformed chain or call, or none. The codes are the
// checks pass's "SyntaxError-107" (".." in a chain) and "SyntaxError-108"
// (".." in a call's path); a call whose argument list does not end with ")"
// gets its own message.
std::optional<std::u16string> CheckChain(std::u16string_view text);
std::optional<std::u16string> CheckCall(std::u16string_view text);
// The expressions an access holds (head, bracket and call arguments), which
// the checks pass checks as expressions.
std::vector<std::u16string> ExpressionsOf(const ChainSyntax& chain);
std::vector<std::u16string> ExpressionsOf(const CallSyntax& call);

}  // namespace orba::com
