/*
 * Cuts member-access text into chain, call and assignment structures without evaluating anything.
 * Splitting always happens at separators outside quotes and the chosen bracket kinds, via
 * `lang::SplitOutside` and `FindOutside`. A chain is a head plus components, each component a step
 * whose bracket arguments are parsed here. Components written with parentheses also get a
 * bracket-form retry. One `nextSlot` counter runs through a whole parse, so every head and
 * argument, including the retries and the assignment's second parse of its target, gets its own
 * number in parse order. The check functions and `ExpressionsOf` serve the checks pass.
 */
#include "engine/com/member_syntax.h"

#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/compile/text_scan.h"

namespace orba::com {
namespace {

using lang::kOutsideBrackets;
using lang::kOutsideParens;

// Top level means outside both parentheses and brackets.
constexpr unsigned kTopLevel = kOutsideParens | kOutsideBrackets;

// A name a named argument can have: no blanks, operators or brackets, and
// not a number.
bool IsPlainName(std::u16string_view name) {
  // Text before "=" only counts as a name when plain. For "a >= b", the first "=" leaves "a >" on
  // the left, which holds a blank and ">", so the whole piece stays a positional value.
  if (name.empty() || (name[0] >= u'0' && name[0] <= u'9')) return false;
  for (const char16_t c : name) {
    if (IsBlank(c) || std::u16string_view(u"<>=!+-*/()[]\"'.,:&").find(c) != std::u16string_view::npos)
      return false;
  }
  return true;
}

// Fills name and valueText from one trimmed piece.
void SplitNamed(std::u16string_view piece, ArgumentSyntax& argument) {
  const size_t equals = lang::FindOutside(piece, u'=', kTopLevel);
  if (equals != std::u16string_view::npos) {
    std::u16string_view left = TrimBlanksView(piece.substr(0, equals));
    // Handles ":=": the colon is stripped from the left side and the name is checked again after
    // trimming.
    if (!left.empty() && left.back() == u':') left = TrimBlanksView(left.substr(0, left.size() - 1));
    if (IsPlainName(left)) {
      argument.name = std::u16string(left);
      argument.valueText = TrimBlanks(piece.substr(equals + 1));
      return;
    }
  }
  // Not a named argument, so the whole piece, "=" included, is the value expression.
  argument.valueText = std::u16string(piece);
}

StepSyntax ParseStep(std::u16string_view component, size_t& nextSlot) {
  StepSyntax step;
  // Only the first "[" splits name from arguments. A missing final "]" is tolerated, so "Item[1"
  // still yields the argument "1".
  const size_t bracket = component.find(u'[');
  if (bracket == std::u16string_view::npos) {
    step.name = TrimBlanks(component);
    return step;
  }
  step.name = TrimBlanks(component.substr(0, bracket));
  std::u16string_view inner = component.substr(bracket + 1);
  // Dropping only the last character assumes the step's brackets close at its end; "Item[1][2]"
  // keeps "1][2" as inner text.
  if (!inner.empty() && inner.back() == u']') inner.remove_suffix(1);
  step.arguments = ParseBracketArguments(inner, nextSlot);
  return step;
}

// "(" and ")" outside string literals turned into "[" and "]".
std::u16string ParenthesesToBrackets(std::u16string_view text) {
  std::u16string out(text);
  bool quoted = false;
  for (char16_t& c : out) {
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u'(') c = u'[';
    else if (c == u')') c = u']';
  }
  return out;
}

ComponentSyntax ParseComponent(std::u16string_view text, size_t& nextSlot) {
  ComponentSyntax component;
  component.text = TrimBlanks(text);
  component.step = ParseStep(component.text, nextSlot);
  // The retry is parsed with the same counter, so its arguments take slots after the step's. For
  // "Item(1)" there is no "[", the step's name is "Item(1)" and retryOnly is set. For "Item[f(1)]"
  // the name is "Item", so both "Item[f(1)]" and "Item[f[1]]" stay candidates.
  if (component.text.find(u'(') != std::u16string::npos) {
    component.retry = ParseStep(ParenthesesToBrackets(component.text), nextSlot);
    component.retryOnly = component.step.name.find(u'(') != std::u16string::npos;
  }
  return component;
}

// Expects the name already upper-cased by the caller.
bool IsObjectFunction(std::u16string_view upperName) {
  return upperName == u"CREATEOLEOBJ" || upperName == u"GETACTIVEOLEOBJ" || upperName == u"IEGETFRAME";
}

// Position of the "(" that the last character, a ")", closes; npos when
// it has none.
size_t OpeningOfLast(std::u16string_view text) {
  // Keeps a stack of open positions and answers as soon as the ")" at the final index closes one.
  // For "A.Item(1).Do(2)", 6 is pushed and popped, then 12 is pushed and returned at index 14. An
  // unmatched ")" is ignored.
  bool quoted = false;
  std::vector<size_t> open;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u'(') {
      open.push_back(i);
    } else if (c == u')' && !open.empty()) {
      if (i + 1 == text.size()) return open.back();
      open.pop_back();
    }
  }
  return std::u16string_view::npos;
}

bool HasDoubleDot(std::u16string_view text) {
  // Dots inside parentheses still count here, since only brackets are excluded.
  return lang::FindOutside(text, u"..", kOutsideBrackets) != std::u16string_view::npos;
}

void AddExpressions(const std::vector<ArgumentSyntax>& arguments, std::vector<std::u16string>& out) {
  // Skipped arguments and empty values contribute no expression.
  for (const ArgumentSyntax& a : arguments)
    if (!a.missing && !a.valueText.empty()) out.push_back(a.valueText);
}

}  // namespace

size_t LastTopLevelDot(std::u16string_view text) {
  const int pos = LastPosOutside(u".", text, Outside{.parens = true, .brackets = true});
  // `LastPosOutside` is treated as one-based with 0 meaning not found, hence the subtraction.
  return pos == 0 ? std::u16string_view::npos : static_cast<size_t>(pos - 1);
}

std::vector<ArgumentSyntax> ParseBracketArguments(std::u16string_view text, size_t& nextSlot) {
  std::vector<ArgumentSyntax> arguments;
  for (const std::u16string_view raw : lang::SplitOutside(text, u',', kTopLevel)) {
    const std::u16string_view piece = TrimBlanksView(raw);
    // In brackets the first empty piece ends the list and drops what follows, so "1,,3" yields
    // only "1".
    if (piece.empty()) break;
    ArgumentSyntax argument;
    SplitNamed(piece, argument);
    argument.slot = nextSlot++;
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::vector<ArgumentSyntax> ParseCallArguments(std::u16string_view text, size_t& nextSlot) {
  std::vector<ArgumentSyntax> arguments;
  const std::vector<std::u16string_view> pieces = lang::SplitOutside(text, u',', kTopLevel);
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::u16string_view piece = TrimBlanksView(pieces[i]);
    ArgumentSyntax argument;
    if (piece.empty()) {
      bool moreFollow = false;
      // Looks ahead for any non-empty piece. In "1, , 3" the middle piece becomes a missing
      // argument, while in "1, 2, " the trailing one ends the list.
      for (size_t k = i + 1; k < pieces.size() && !moreFollow; ++k) moreFollow = !TrimBlanksView(pieces[k]).empty();
      if (!moreFollow) break;
      argument.missing = true;
    } else {
      // "VAR " must be upper case with one blank and followed by something; the rest is then split
      // like any argument, so a named by-reference argument is possible.
      if (piece.size() > 4 && piece.substr(0, 4) == u"VAR ") {
        argument.byRef = true;
        piece = TrimBlanksView(piece.substr(4));
      }
      SplitNamed(piece, argument);
    }
    // Missing arguments still take a slot, keeping slots aligned with positions.
    argument.slot = nextSlot++;
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

ChainSyntax ParseChain(std::u16string_view text, size_t& nextSlot) {
  ChainSyntax chain;
  text = TrimBlanksView(text);
  const std::vector<std::u16string_view> parts = lang::SplitOutside(text, u'.', kTopLevel);
  // An empty head, as in ".Name", means the WITH object, and no head slot is used.
  if (parts.empty() || TrimBlanksView(parts[0]).empty()) {
    chain.headKind = HeadKind::kWithObject;
  } else {
    const std::u16string_view head = TrimBlanksView(parts[0]);
    const size_t bracket = head.find(u'[');
    // The head is non-empty here. "CREATEOLEOBJ[\"X\"]" becomes "CREATEOLEOBJ(\"X\")" by taking
    // the text between the first "[" and the final character.
    if (head.back() == u']' && bracket != std::u16string_view::npos &&
        IsObjectFunction(UpperCase(TrimBlanksView(head.substr(0, bracket))))) {
      chain.headKind = HeadKind::kObjectCall;
      chain.headText = std::u16string(TrimBlanksView(head.substr(0, bracket))) + u"(" +
                       std::u16string(head.substr(bracket + 1, head.size() - bracket - 2)) + u")";
    } else {
      chain.headKind = HeadKind::kValue;
      chain.headText = std::u16string(head);
    }
    // The head's slot is taken before any component's, so head expressions number first.
    chain.headSlot = nextSlot++;
  }
  for (size_t i = 1; i < parts.size(); ++i) chain.components.push_back(ParseComponent(parts[i], nextSlot));
  return chain;
}

CallSyntax ParseCall(std::u16string_view text, size_t& nextSlot) {
  CallSyntax call;
  text = TrimBlanksView(text);
  // The argument list is the one the final ")" closes (earlier ones belong
  // to the path: "A.Item(1).Do(2)"); without a final ")" the list starts at
  // the first "(" and is not closed.
  size_t open = text.empty() || text.back() != u')' ? std::u16string_view::npos : OpeningOfLast(text);
  // Without a final ")", or when it closes nothing, the list starts at the first "(" outside
  // brackets. "Obj.Do(1" gives argument text "1" with closed false and parentheses false.
  if (open == std::u16string_view::npos) open = lang::FindOutside(text, u'(', kOutsideBrackets);
  std::u16string_view path = text;
  std::u16string_view argumentText;
  if (open != std::u16string_view::npos) {
    path = TrimBlanksView(text.substr(0, open));
    argumentText = text.substr(open + 1);
    if (!argumentText.empty() && argumentText.back() == u')') {
      argumentText.remove_suffix(1);
      call.parentheses = true;
    } else {
      call.closed = false;
    }
  }
  // A path with no dot calls the member on the WITH object, and no head slot is taken.
  const size_t dot = LastTopLevelDot(path);
  if (dot == std::u16string_view::npos) {
    call.member = std::u16string(path);
    call.target.headKind = HeadKind::kWithObject;
  } else {
    call.member = TrimBlanks(path.substr(dot + 1));
    call.target = ParseChain(path.substr(0, dot), nextSlot);
  }
  call.upperMember = UpperCase(call.member);
  // Argument slots follow all slots used by the target chain.
  call.arguments = ParseCallArguments(argumentText, nextSlot);
  return call;
}

AssignmentSyntax ParseAssignmentTarget(std::u16string_view target, size_t& nextSlot) {
  AssignmentSyntax assignment;
  std::u16string text = TrimBlanks(target);
  // The final "(...)" is rewritten as "[...]", so "Prop(i) = v" parses exactly like "Prop[i] = v".
  if (!text.empty() && text.back() == u')') {
    const size_t open = OpeningOfLast(text);
    if (open != std::u16string::npos) {
      text[open] = u'[';
      text.back() = u']';
    }
  }
  assignment.indexed = !text.empty() && text.back() == u']';
  const size_t dot = LastTopLevelDot(text);
  const std::u16string_view memberText =
      dot == std::u16string::npos ? std::u16string_view(text) : std::u16string_view(text).substr(dot + 1);
  if (dot == std::u16string::npos) assignment.object.headKind = HeadKind::kWithObject;
  else assignment.object = ParseChain(std::u16string_view(text).substr(0, dot), nextSlot);
  // Slots are taken in this order: the object chain, then the member's indices, then the whole
  // target again, so the same index text gets two slots.
  const StepSyntax step = ParseStep(memberText, nextSlot);
  assignment.member = step.name;
  assignment.indices = step.arguments;
  assignment.whole = ParseChain(text, nextSlot);
  return assignment;
}

std::optional<std::u16string> CheckChain(std::u16string_view text) {
  // ".." in a chain is reported as a code rather than a sentence.
  if (HasDoubleDot(text)) return std::u16string(u"SyntaxError-107");
  return std::nullopt;
}

std::optional<std::u16string> CheckCall(std::u16string_view text) {
  text = TrimBlanksView(text);
  const size_t open = lang::FindOutside(text, u'(', kOutsideBrackets);
  // Only the text's end is tested, so "Do(1) x" fails here while "Do(1" + ")" passes; an empty
  // text never reaches `back()`, since it has no "(".
  if (open != std::u16string_view::npos && text.back() != u')')
    return Msg(u"OLE関数が正しく閉じていません", u"An OLE function isn't properly close");
  // With no "(", `substr(0, npos)` checks the whole text for "..".
  if (HasDoubleDot(text.substr(0, open))) return std::u16string(u"SyntaxError-108");
  return std::nullopt;
}

std::vector<std::u16string> ExpressionsOf(const ChainSyntax& chain) {
  std::vector<std::u16string> out;
  if (chain.headKind != HeadKind::kWithObject) out.push_back(chain.headText);
  for (const ComponentSyntax& c : chain.components)
    AddExpressions(c.retryOnly ? c.retry->arguments : c.step.arguments, out);
  return out;
}

std::vector<std::u16string> ExpressionsOf(const CallSyntax& call) {
  // The target's expressions come first, then the call's own arguments.
  std::vector<std::u16string> out = ExpressionsOf(call.target);
  AddExpressions(call.arguments, out);
  return out;
}

}  // namespace orba::com
