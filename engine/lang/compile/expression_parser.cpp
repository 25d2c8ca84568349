/*
 * Compiles an expression text into a program of nodes. A tokenizer cuts the text into string
 * literals, numbers, operators, words and calls; a calls keeps its whole argument list. A
 * recursive-descent parser then builds flat chains by precedence: OR/XOR, AND, comparisons, sums,
 * products with MOD, "!", calls and groups, and operands. Literals, names, call sites and index
 * lists go into the program's tables, and nodes refer to them by position. Call arguments and
 * indices become separate nested programs, which share one ParseDepth, so going too deep anywhere
 * refuses the outermost expression. FindExpressionFault runs the same tokenizer and parser again
 * to report the first syntax fault and its offset.
 */
#include "engine/lang/compile/expression_parser.h"
#include "engine/lang/check/expression_syntax.h"

#include <algorithm>
#include <utility>

#include "engine/lang/compile/expression_tree.h"
#include "engine/lang/data/number_text.h"
#include "engine/lang/data/text_compare.h"

namespace orba::lang {

// A default CompiledExpression has no program and yields a static empty string, so the returned
// reference stays valid in both cases.
const std::u16string& CompiledExpression::Text() const {
  static const std::u16string none;
  return program_ ? program_->text : none;
}

namespace {

// ---- Character classes ----------------------------------------------------------

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// These characters start an operator token; OperatorToken joins "<" or ">" with a following "="
// and "<" with a following ">".
bool IsOperatorChar(char16_t c) {
  return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'=' || c == u'<' || c == u'>' ||
         c == u'!';
}

// Characters that end a word: ( ) blank , + - * / = < > !
bool IsWordCut(char16_t c) { return c == u'(' || c == u')' || c == u',' || IsBlank(c) || IsOperatorChar(c); }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Characters that keep a number going together with the next one.
bool IsNumberBody(char16_t c) { return IsDigit(c) || (c >= u'A' && c <= u'F') || c == u'$'; }

// Returns a view into the same text; only space, tab, CR and LF count as blank.
std::u16string_view Trim(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Splits at top-level "," (outside quotes, parentheses and brackets). With
// keepEmpty every part counts, also an empty last one; a blank text gives no
// parts either way.
std::vector<std::u16string> SplitList(std::u16string_view text, bool keepEmpty) {
  std::vector<std::u16string> parts;
  // A blank text gives no parts even with keepEmpty, so in CallNode "f()" has no arguments while
  // "f(1,)" has two: "1" and "".
  if (Trim(text).empty()) return parts;
  bool quoted = false;
  int parens = 0;
  int brackets = 0;
  size_t start = 0;
  // The loop runs one step past the end and treats that step as a comma, so the last part is
  // emitted by the same branch as the others.
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool atEnd = i == text.size();
    const char16_t c = atEnd ? u',' : text[i];
    if (!atEnd && c == u'"') {
      quoted = !quoted;
      continue;
    }
    // Inside quotes every character is skipped; a doubled quote toggles twice and leaves the state
    // as it was.
    if (quoted && !atEnd) continue;
    if (c == u'(') ++parens;
    else if (c == u')') { if (parens > 0) --parens; }
    else if (c == u'[') ++brackets;
    else if (c == u']') { if (brackets > 0) --brackets; }
    else if (c == u',' && (atEnd || (parens == 0 && brackets == 0))) {
      // At the end the pretend comma closes the last part even when parentheses or brackets are
      // still open. Example: "a(1,2), b" gives "a(1,2)" and "b".
      std::u16string part(Trim(text.substr(start, i - start)));
      if (keepEmpty || !part.empty()) parts.push_back(std::move(part));
      start = i + 1;
    }
  }
  return parts;
}

// ---- Tokens -------------------------------------------------------------------------

enum class TokenType : uint8_t { String, LParen, RParen, Number, Call, Word, Op, Not, Other };

// start and end are offsets into the tokenized text; FaultOf uses them to quote the faulty piece
// and place it.
struct Token {
  TokenType type = TokenType::Other;
  Op op = Op::None;
  bool failed = false;    // unclosed string literal, malformed number
  bool dotted = false;    // a word with "." outside quotes, parentheses and brackets
  std::u16string text;    // literal value, number text, word or call text
  std::u16string suffix;  // call: the "[...]" written right after its ")"
  double number = 0;
  size_t start = 0, end = 0;  // where it stands in the text
};

// The position after the bracket groups "[...][...]" starting at `from`, or
// npos when the text from there is not made of such groups only.
size_t EndOfBracketGroups(std::u16string_view text, size_t from) {
  // Example: "[1][2]" from 0 gives 6, and "[1]x" gives npos because "x" does not open a group.
  // Quotes inside a group are skipped, so a "]" inside a string does not close the group.
  size_t i = from;
  if (i >= text.size() || text[i] != u'[') return std::u16string_view::npos;
  while (i < text.size()) {
    if (text[i] != u'[') return std::u16string_view::npos;
    int depth = 0;
    bool quoted = false;
    size_t j = i;
    for (; j < text.size(); ++j) {
      const char16_t c = text[j];
      if (c == u'"') quoted = !quoted;
      if (quoted) continue;
      if (c == u'[') ++depth;
      else if (c == u']' && --depth == 0) break;
    }
    // A group that never closes makes the whole text fail to count as bracket groups.
    if (j >= text.size()) return std::u16string_view::npos;
    i = j + 1;
  }
  return i;
}

// Only a dot at depth zero counts: "a.b" is true, while "a[x.y]" and "f(1.5)" are false.
bool HasTopLevelDot(std::u16string_view word) {
  bool quoted = false;
  int depth = 0;
  for (char16_t c : word) {
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u'(' || c == u'[') ++depth;
    else if ((c == u')' || c == u']') && depth > 0) --depth;
    else if (c == u'.' && depth == 0) return true;
  }
  return false;
}

class Tokenizer {
 public:
  explicit Tokenizer(std::u16string_view text) : text_(text) {}

  // Blanks between tokens are skipped; each token gets the span it covered, from its first
  // character up to where pos_ stopped.
  std::vector<Token> Run() {
    std::vector<Token> tokens;
    while (true) {
      while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
      if (pos_ >= text_.size()) break;
      const size_t start = pos_;
      tokens.push_back(Next());
      tokens.back().start = start;
      tokens.back().end = pos_;
    }
    return tokens;
  }

 private:
  // Dispatches on the first character. A digit or "$" starts a number, and anything not handled
  // above, such as a letter, "[" or ".", starts a word.
  Token Next() {
    const char16_t c = text_[pos_];
    Token token;
    if (c == u'"') return StringLiteral();
    if (c == u'(') {
      ++pos_;
      token.type = TokenType::LParen;
      return token;
    }
    if (c == u')') {
      ++pos_;
      token.type = TokenType::RParen;
      return token;
    }
    if (IsDigit(c) || c == u'$') return NumberToken();
    if (IsOperatorChar(c)) return OperatorToken();
    if (c == u',') {
      ++pos_;
      token.type = TokenType::Other;
      token.text = u",";
      return token;
    }
    return WordToken();
  }

  // A doubled quote inside the literal is one quote character: "a""b" yields a"b. With no closing
  // quote the rest of the text becomes the value, the token is marked failed and the tokenizer
  // ends.
  Token StringLiteral() {
    Token token;
    token.type = TokenType::String;
    size_t i = pos_ + 1;
    while (true) {
      const size_t close = text_.find(u'"', i);
      if (close == std::u16string_view::npos) {
        token.text.append(text_.substr(i));
        token.failed = true;
        pos_ = text_.size();
        return token;
      }
      token.text.append(text_.substr(i, close - i));
      if (close + 1 < text_.size() && text_[close + 1] == u'"') {
        token.text.push_back(u'"');
        i = close + 2;
        continue;
      }
      pos_ = close + 1;
      return token;
    }
  }

  // Decides character by character whether the number goes on, looking at the previous, current
  // and next character, and always takes at least one character. Example: "12+3" stops after "12";
  // in "1E+5" the "E" goes on because "+" follows a digit, and "+" goes on because "E" precedes it
  // and "5" follows, which gives "1E+5".
  Token NumberToken() {
    const size_t start = pos_;
    size_t k = pos_;
    while (true) {
      const char16_t c = text_[k];
      const char16_t p = k > 0 ? text_[k - 1] : u'\0';
      const char16_t n = k + 1 < text_.size() ? text_[k + 1] : u'\0';
      const bool goesOn = (IsNumberBody(c) && IsNumberBody(n)) || (c == u'.' && IsDigit(n)) ||
                          (IsDigit(c) && n == u'.') ||
                          ((c == u'E' || c == u'e') && (n == u'+' || n == u'-') && IsDigit(p)) ||
                          ((p == u'E' || p == u'e') && (c == u'+' || c == u'-') && IsDigit(n));
      ++k;
      if (!goesOn || k >= text_.size()) break;
    }
    pos_ = k;
    Token token;
    token.type = TokenType::Number;
    token.text = std::u16string(text_.substr(start, k - start));
    // Text the numeric check rejects marks the token failed; FaultOf reports that as kBadNumber
    // before any parsing.
    if (IsNumericText(token.text, false, true)) token.number = TextToNumber(token.text);
    else token.failed = true;
    return token;
  }

  // "!" becomes a Not token with no op. Two-character operators move pos_ past both characters,
  // but text holds only the first one.
  Token OperatorToken() {
    Token token;
    token.type = TokenType::Op;
    const char16_t c = text_[pos_];
    const char16_t n = pos_ + 1 < text_.size() ? text_[pos_ + 1] : u'\0';
    ++pos_;
    switch (c) {
      case u'+': token.op = Op::Add; break;
      case u'-': token.op = Op::Sub; break;
      case u'*': token.op = Op::Mul; break;
      case u'/': token.op = Op::Div; break;
      case u'=': token.op = Op::Eq; break;
      case u'!': token.type = TokenType::Not; break;
      case u'>':
        if (n == u'=') { token.op = Op::Ge; ++pos_; }
        else token.op = Op::Gt;
        break;
      case u'<':
        if (n == u'=') { token.op = Op::Le; ++pos_; }
        else if (n == u'>') { token.op = Op::Ne; ++pos_; }
        else token.op = Op::Lt;
        break;
      default: break;
    }
    token.text = std::u16string(1, c);
    return token;
  }

  // The first cut stops at a word-cut character outside quotes and brackets, so "a[1, 2]" stays a
  // single word.
  Token WordToken() {
    const size_t start = pos_;
    // First cut: outside quotes and brackets.
    size_t j = start;
    {
      bool quoted = false;
      int brackets = 0;
      for (; j < text_.size(); ++j) {
        const char16_t c = text_[j];
        if (c == u'"') quoted = !quoted;
        if (quoted) continue;
        if (c == u'[') ++brackets;
        else if (c == u']') { if (brackets > 0) --brackets; }
        else if (brackets == 0 && IsWordCut(c)) break;
      }
    }
    Token token;
    token.type = TokenType::Word;
    const std::u16string_view first = text_.substr(start, j - start);
    Op keyword = Op::None;
    // Keywords match only exactly and in upper case: "AND" becomes an operator token, while "and"
    // stays a word.
    if (first == u"AND") keyword = Op::And;
    else if (first == u"OR") keyword = Op::Or;
    else if (first == u"XOR") keyword = Op::Xor;
    else if (first == u"MOD") keyword = Op::Mod;
    if (keyword != Op::None) {
      pos_ = j;
      token.type = TokenType::Op;
      token.op = keyword;
      token.text = std::u16string(first);
      return token;
    }
    // Only a word directly followed by "(" gets the second cut, which takes parentheses in as
    // well.
    if (j < text_.size() && text_[j] == u'(') {
      // Cut again, now also outside parentheses: a call keeps its list.
      size_t k = start;
      size_t firstClose = std::u16string_view::npos;
      bool quoted = false;
      int brackets = 0;
      int parens = 0;
      for (; k < text_.size(); ++k) {
        const char16_t c = text_[k];
        if (c == u'"') quoted = !quoted;
        if (quoted) continue;
        if (c == u'[') ++brackets;
        else if (c == u']') { if (brackets > 0) --brackets; }
        else if (brackets > 0) continue;
        else if (c == u'(') ++parens;
        else if (c == u')') {
          // A ")" with no matching "(" ends the word and leaves it to an enclosing group. In
          // "(f(1))" the word is "f(1)" and the last ")" becomes a separate RParen token.
          if (parens == 0) break;
          // firstClose is where the first top-level parenthesis group closes; only the text up to
          // there can be a call.
          if (--parens == 0 && firstClose == std::u16string_view::npos) firstClose = k;
        } else if (parens == 0 && (c == u',' || IsBlank(c) || IsOperatorChar(c))) {
          break;
        }
      }
      const std::u16string_view word = text_.substr(start, k - start);
      pos_ = k;
      if (firstClose != std::u16string_view::npos) {
        const size_t callEnd = firstClose + 1 - start;
        if (callEnd == word.size()) {
          token.type = TokenType::Call;
          token.text = std::u16string(word);
          return token;
        }
        // "f(1)[2]" becomes a call "f(1)" with suffix "[2]". Trailing text that is not bracket
        // groups, as in "a.b(1).c", makes the whole thing a word, here dotted, so the parser
        // builds a Member node.
        if (EndOfBracketGroups(word, callEnd) == word.size()) {
          token.type = TokenType::Call;
          token.text = std::u16string(word.substr(0, callEnd));
          token.suffix = std::u16string(word.substr(callEnd));
          return token;
        }
      }
      token.text = std::u16string(word);
      token.dotted = HasTopLevelDot(token.text);
      return token;
    }
    pos_ = j;
    token.text = std::u16string(first);
    token.dotted = HasTopLevelDot(token.text);
    return token;
  }

  std::u16string_view text_;
  size_t pos_ = 0;
};

// ---- Depth accounting ------------------------------------------------------------------

struct ParseDepth {
  // One counter is shared by the parser and every nested compile of the same expression; tooDeep
  // stays set once reached, even after the depth drops again.
  int depth = 0;
  bool tooDeep = false;
};

class DepthGuard {
 public:
  explicit DepthGuard(ParseDepth& depth) : depth_(depth) {
    // The count is raised on every construction, even past the limit, so the destructor's
    // decrement always balances it.
    if (++depth_.depth > kMaxExpressionDepth) depth_.tooDeep = true;
  }
  ~DepthGuard() { --depth_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  ParseDepth& depth_;
};

CompiledExpression CompileNested(std::u16string_view text, ParseDepth& depth);

// An exact, case-sensitive match against the fixed names. BuildNameRef applies it only to names
// without indices.
FixedName ClassifyName(std::u16string_view name) {
  struct Entry {
    std::u16string_view name;
    FixedName fixed;
  };
  static const Entry entries[] = {
      {u"TRUE", FixedName::True},         {u"FALSE", FixedName::False},
      {u"NULL", FixedName::Null},         {u"NOTHING", FixedName::Nothing},
      {u"EMPTY", FixedName::Empty},       {u"TRY_ERRMSG", FixedName::TryErrMsg},
      {u"TRY_ERRLINE", FixedName::TryErrLine}, {u"COM_ERR_FLG", FixedName::ComErrFlg},
      {u"G_IMG_X", FixedName::ImgX},      {u"G_IMG_Y", FixedName::ImgY},
      {u"G_TIME_YY", FixedName::TimeYY},  {u"G_TIME_MM", FixedName::TimeMM},
      {u"G_TIME_DD", FixedName::TimeDD},  {u"G_TIME_HH", FixedName::TimeHH},
      {u"G_TIME_NN", FixedName::TimeNN},  {u"G_TIME_SS", FixedName::TimeSS},
      {u"G_TIME_ZZ", FixedName::TimeZZ},  {u"G_TIME_WW", FixedName::TimeWW},
      {u"G_TIME_YY4", FixedName::TimeYY4}, {u"G_TIME_YY2", FixedName::TimeYY2},
      {u"G_TIME_MM2", FixedName::TimeMM2}, {u"G_TIME_DD2", FixedName::TimeDD2},
      {u"G_TIME_HH2", FixedName::TimeHH2}, {u"G_TIME_NN2", FixedName::TimeNN2},
      {u"G_TIME_SS2", FixedName::TimeSS2}, {u"G_TIME_ZZ2", FixedName::TimeZZ2},
  };
  for (const Entry& e : entries)
    if (e.name == name) return e.fixed;
  return FixedName::None;
}

}  // namespace

// Takes the text of "[...][...]" with the outermost brackets removed and treats a top-level "]["
// as a separator like ",". Example: for "[1][2,3]" it receives "1][2,3" and gives "1", "2", "3".
// Unlike SplitList it always emits the last part, so an empty inner text gives one empty part.
std::vector<std::u16string> SplitIndexList(std::u16string_view inner) {
  std::vector<std::u16string> parts;
  bool quoted = false;
  int parens = 0;
  int brackets = 0;
  size_t start = 0;
  for (size_t i = 0; i <= inner.size(); ++i) {
    if (i == inner.size()) {
      parts.emplace_back(Trim(inner.substr(start)));
      break;
    }
    const char16_t c = inner[i];
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u'(') ++parens;
    else if (c == u')') { if (parens > 0) --parens; }
    else if (c == u'[') ++brackets;
    else if (c == u']') {
      if (brackets > 0) {
        --brackets;
      } else if (parens == 0 && i + 1 < inner.size() && inner[i + 1] == u'[') {
        parts.emplace_back(Trim(inner.substr(start, i - start)));
        start = i + 2;
        ++i;
      }
    } else if (c == u',' && parens == 0 && brackets == 0) {
      parts.emplace_back(Trim(inner.substr(start, i - start)));
      start = i + 1;
    }
  }
  return parts;
}

// Depth is checked before the character updates it, so a search for "(" or "[" finds the first
// top-level one itself. A search for a quote returns the first quote at any depth. Example:
// "a[1=2]=3" with "=" gives 6.
size_t FindTopLevel(std::u16string_view text, char16_t wanted) {
  bool quoted = false;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') {
      quoted = !quoted;
      if (wanted == u'"') return i;
      continue;
    }
    if (quoted) continue;
    if (depth == 0 && c == wanted) return i;
    if (c == u'(' || c == u'[') ++depth;
    else if ((c == u')' || c == u']') && depth > 0) --depth;
  }
  return std::u16string_view::npos;
}

namespace {

// Indices are split off only when the text ends in "]": "A[1][2]" gives the name "A" with indices
// "1" and "2", while "A[1].B" stays one name with hasDot set and no indices.
std::unique_ptr<NameRef> BuildNameRef(std::u16string_view text, ParseDepth& depth) {
  auto ref = std::make_unique<NameRef>();
  ref->text = std::u16string(text);
  const size_t open = text.find(u'[');
  if (!text.empty() && text.back() == u']' && open != std::u16string_view::npos) {
    ref->hasIndices = true;
    ref->name = std::u16string(text.substr(0, open));
    const std::vector<std::u16string> parts =
        SplitIndexList(text.substr(open + 1, text.size() - open - 2));
    // With more than 16 indices none is compiled and the message is kept in indexError instead;
    // NestedFault reports it as kTooManyIndices.
    if (parts.size() > 16) {
      ref->indexError = u"hjgnbukai:" + std::u16string(u"more than 16 indices: ") + ref->text;
    } else {
      ref->indices.reserve(parts.size());
      for (const std::u16string& part : parts) ref->indices.push_back(CompileNested(part, depth));
    }
  } else {
    ref->name = ref->text;
  }
  ref->upperName = UpperCase(ref->name);
  ref->hasDot = ref->name.find(u'.') != std::u16string::npos;
  if (!ref->hasIndices) ref->fixed = ClassifyName(ref->name);
  return ref;
}

// ---- Parser -----------------------------------------------------------------------------

class Parser {
 public:
  Parser(std::vector<Token> tokens, ExpressionProgram& program, ParseDepth& depth)
      : tokens_(std::move(tokens)), program_(program), depth_(depth) {}

  // Tokens left over after a complete expression give a Fail node wrapping what was parsed, and
  // the failure is placed at the first unread token. Example: "1 2" fails at "2".
  Node ParseTop() {
    Node root = ParseExpression();
    if (pos_ < tokens_.size()) {
      // Text left after the expression: evaluate what was read, then fail.
      Node fail = FailNode();
      fail.children.push_back(std::move(root));
      return fail;
    }
    return root;
  }

  // The token where the parse first failed (the tokens' count: at the
  // end), and the first "(" left unclosed; npos when none.
  size_t FirstFailure() const { return firstFailure_; }
  size_t FirstUnclosed() const { return firstUnclosed_; }

 private:
  const Token* Peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }

  // b and c count only when they are not None, so the defaults never match.
  bool PeekOp(Op a, Op b = Op::None, Op c = Op::None) const {
    const Token* t = Peek();
    if (!t || t->type != TokenType::Op) return false;
    return t->op == a || (b != Op::None && t->op == b) || (c != Op::None && t->op == c);
  }

  // Only the first failure position is kept. A failure with no tokens left records the token
  // count, which FaultOf turns into kIncomplete.
  Node FailNode(FailKind kind = FailKind::Generic) {
    if (firstFailure_ == std::u16string_view::npos) firstFailure_ = pos_;
    Node node;
    node.kind = NodeKind::Fail;
    node.fail = kind;
    return node;
  }

  // A single operand is returned unchanged, so every chain node has at least two children, and "a"
  // alone stays a Name node.
  static Node Chain(NodeKind kind, std::vector<Node> operands) {
    if (operands.size() == 1) return std::move(operands.front());
    Node node;
    node.kind = kind;
    node.children = std::move(operands);
    return node;
  }

  // Builds a flat left-to-right list in which each operand after the first carries the operator
  // written before it. Example: "1-2+3" gives a SumChain of 1, 2 with Sub and 3 with Add. The loop
  // stops once too deep, so a refused parse does not go on consuming tokens.
  template <typename Next>
  Node ParseChain(NodeKind kind, Next next, Op a, Op b = Op::None, Op c = Op::None, Op d = Op::None,
                  Op e = Op::None, Op f = Op::None) {
    std::vector<Node> operands;
    operands.push_back((this->*next)());
    while (!depth_.tooDeep) {
      const Token* t = Peek();
      if (!t || t->type != TokenType::Op) break;
      const Op op = t->op;
      if (op != a && op != b && op != c && op != d && op != e && op != f) break;
      // The unused operator slots default to None, so an Op token whose op is None would otherwise
      // match them.
      if (op == Op::None) break;
      ++pos_;
      Node operand = (this->*next)();
      operand.op = op;
      operands.push_back(std::move(operand));
    }
    return Chain(kind, std::move(operands));
  }

  Node ParseExpression() {
    // Each group re-enters here, so the guard counts one level per parenthesis nesting as well as
    // per nested compile.
    DepthGuard guard(depth_);
    if (depth_.tooDeep) return FailNode(FailKind::TooDeep);
    Node node = ParseChain(NodeKind::OrChain, &Parser::ParseAndTerm, Op::Or, Op::Xor);
    if (node.kind == NodeKind::OrChain) {
      int lastXor = -1;
      for (size_t i = 1; i < node.children.size(); ++i)
        if (node.children[i].op == Op::Xor) lastXor = static_cast<int>(i);
      // An OrChain stores the position of its last XOR operand in ref, or -1 when there is none.
      // Example: "a OR b XOR c OR d" stores 2.
      node.ref = lastXor;
    }
    return node;
  }

  Node ParseAndTerm() { return ParseChain(NodeKind::AndChain, &Parser::ParseComparison, Op::And); }

  Node ParseComparison() {
    return ParseChain(NodeKind::CompareChain, &Parser::ParseSum, Op::Gt, Op::Lt, Op::Eq, Op::Ge,
                      Op::Le, Op::Ne);
  }

  Node ParseSum() { return ParseChain(NodeKind::SumChain, &Parser::ParseProduct, Op::Add, Op::Sub); }

  Node ParseProduct() {
    return ParseChain(NodeKind::ProductChain, &Parser::ParseNegation, Op::Mul, Op::Div, Op::Mod);
  }

  // "!" binds to a single call, group or operand: "!a + b" negates only a. A second "!" reaches
  // ParsePrimary and fails.
  Node ParseNegation() {
    if (depth_.tooDeep) return FailNode(FailKind::TooDeep);
    const Token* t = Peek();
    if (t && t->type == TokenType::Not) {
      ++pos_;
      Node node;
      node.kind = NodeKind::Not;
      node.children.push_back(ParseCallOrGroup());
      return node;
    }
    return ParseCallOrGroup();
  }

  Node ParseCallOrGroup() {
    if (depth_.tooDeep) return FailNode(FailKind::TooDeep);
    const Token* t = Peek();
    if (t && t->type == TokenType::Call) {
      ++pos_;
      Node node = CallNode(*t);
      // A call's bracket suffix makes an Index node whose base is the call.
      if (!t->suffix.empty()) return IndexNode(std::move(node), t->suffix);
      return node;
    }
    if (t && t->type == TokenType::LParen) {
      const size_t open = pos_++;
      Node node;
      node.kind = NodeKind::Group;
      node.children.push_back(ParseExpression());
      const Token* close = Peek();
      if (close && close->type == TokenType::RParen) ++pos_;
      else node.unclosed = true;
      // An unclosed "(" is not a parse failure; its token position is kept for FaultOf's
      // kUnclosedParenthesis.
      if (node.unclosed && firstUnclosed_ == std::u16string_view::npos) firstUnclosed_ = open;
      const Token* after = Peek();
      // A group followed directly by a word made only of bracket groups is indexed: "(a)[1]" gives
      // an Index node over the group. A dotted word such as "[1].b" is left as it is.
      if (after && after->type == TokenType::Word && !after->dotted &&
          EndOfBracketGroups(after->text, 0) == after->text.size()) {
        ++pos_;
        return IndexNode(std::move(node), after->text);
      }
      return node;
    }
    return ParsePrimary();
  }

  // A unary "+" or "-" takes exactly one number, string, word, call or group, so "--a" fails.
  // Example: "-2*3" negates 2 here, and the product chain then multiplies the result by 3. "+"
  // gives an Identity node.
  Node ParsePrimary() {
    const Token* t = Peek();
    if (!t) return FailNode();
    if (t->type == TokenType::Op && (t->op == Op::Add || t->op == Op::Sub)) {
      const bool negate = t->op == Op::Sub;
      ++pos_;
      const Token* operand = Peek();
      Node inner;
      if (operand && (operand->type == TokenType::Number || operand->type == TokenType::String ||
                      operand->type == TokenType::Word)) {
        inner = Operand();
      } else if (operand && (operand->type == TokenType::Call || operand->type == TokenType::LParen)) {
        // A signed call or group adds a depth level, beyond the one a group adds in
        // ParseExpression.
        DepthGuard guard(depth_);
        inner = ParseCallOrGroup();
      } else {
        return FailNode();
      }
      Node node;
      node.kind = negate ? NodeKind::Negate : NodeKind::Identity;
      node.children.push_back(std::move(inner));
      return node;
    }
    if (t->type == TokenType::Number || t->type == TokenType::String || t->type == TokenType::Word)
      return Operand();
    return FailNode();
  }

  // A number, string literal, name or member access (the current token).
  Node Operand() {
    // pos_ moves past the token even when it failed; FaultOf has already reported failed tokens
    // from the token list before it parses.
    const Token& t = tokens_[pos_++];
    Node node;
    if (t.failed) return FailNode();
    switch (t.type) {
      case TokenType::Number:
        node.kind = NodeKind::Literal;
        node.ref = AddLiteral(Value::Number(t.number));
        return node;
      case TokenType::String:
        node.kind = NodeKind::Literal;
        node.ref = AddLiteral(Value::String(t.text));
        // Results are searched for escapes; a literal without "<#" needs no search.
        if (t.text.find(u"<#") == std::u16string::npos) program_.literals.back().MarkStringFreeOfEscapes();
        return node;
      default: {
        node.kind = t.dotted ? NodeKind::Member : NodeKind::Name;
        auto ref = BuildNameRef(t.text, depth_);
        // Only an undotted name that ClassifyName maps to EMPTY, written exactly that way in upper
        // case, counts as written as empty.
        node.writtenAsEmpty = !t.dotted && ref->fixed == FixedName::Empty;
        node.ref = static_cast<int32_t>(program_.names.size());
        program_.names.push_back(std::move(ref));
        return node;
      }
    }
  }

  int32_t AddLiteral(Value value) {
    program_.literals.push_back(std::move(value));
    return static_cast<int32_t>(program_.literals.size() - 1);
  }

  // t.text is "name(args)", ending in its closing ")". The name is the trimmed text before the
  // first "(" and the arguments are the text between it and the last character. With keepEmpty,
  // "f(1,,2)" has three arguments and the middle one is empty. Each argument is a nested program
  // that shares this depth.
  Node CallNode(const Token& t) {
    auto call = std::make_unique<CallSite>();
    call->text = t.text;
    const size_t open = t.text.find(u'(');
    call->name = std::u16string(Trim(std::u16string_view(t.text).substr(0, open)));
    call->argumentText = t.text.substr(open + 1, t.text.size() - open - 2);
    for (std::u16string& part : SplitList(call->argumentText, true)) {
      CallArgument argument;
      argument.expression = CompileNested(part, depth_);
      argument.text = std::move(part);
      call->arguments.push_back(std::move(argument));
    }
    Node node;
    node.kind = NodeKind::Call;
    node.ref = static_cast<int32_t>(program_.calls.size());
    program_.calls.push_back(std::move(call));
    return node;
  }

  // groups is the whole "[...]...[...]" text; only its outermost brackets are stripped before
  // SplitIndexList.
  Node IndexNode(Node base, std::u16string_view groups) {
    std::vector<CompiledExpression> indices;
    for (const std::u16string& part : SplitIndexList(groups.substr(1, groups.size() - 2)))
      indices.push_back(CompileNested(part, depth_));
    Node node;
    node.kind = NodeKind::Index;
    node.ref = static_cast<int32_t>(program_.indexLists.size());
    program_.indexLists.push_back(std::move(indices));
    node.children.push_back(std::move(base));
    return node;
  }

  std::vector<Token> tokens_;
  size_t firstFailure_ = std::u16string_view::npos;
  size_t firstUnclosed_ = std::u16string_view::npos;
  size_t pos_ = 0;
  ExpressionProgram& program_;
  ParseDepth& depth_;
};

// True when the text has a word OR outside quotes, parentheses and brackets
// written as " OR ", ")OR(", " OR(" or ")OR ": such an expression does not
// stop early at AND.
bool HasTopLevelOr(std::u16string_view text) {
  bool quoted = false;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u'(' || c == u'[') ++depth;
    else if ((c == u')' || c == u']') && depth > 0) --depth;
    else if (depth == 0 && c == u'O' && i > 0 && i + 2 < text.size() && text[i + 1] == u'R') {
      const char16_t before = text[i - 1];
      const char16_t after = text[i + 2];
      if ((before == u' ' || before == u')') && (after == u' ' || after == u'(')) return true;
    }
  }
  return false;
}

// A literal counts only when it holds a number. A name counts only when it is bare: no indices, no
// dot and no fixed meaning.
bool IsPlainOperand(const Node& node, const ExpressionProgram& program) {
  if (node.kind == NodeKind::Literal) return program.literals[static_cast<size_t>(node.ref)].IsDouble();
  if (node.kind != NodeKind::Name) return false;
  const NameRef& name = *program.names[static_cast<size_t>(node.ref)];
  return !name.hasIndices && !name.hasDot && name.fixed == FixedName::None;
}

// Sums, products (no MOD) and groups over plain operands, not too deep.
bool IsNumericTree(const Node& node, const ExpressionProgram& program, int depth) {
  // Trees deeper than 8 levels are not taken as numeric. An unclosed group, a MOD or any other
  // node kind refuses the whole tree.
  if (depth > 8) return false;
  switch (node.kind) {
    case NodeKind::Literal:
    case NodeKind::Name:
      return IsPlainOperand(node, program);
    case NodeKind::Group:
      return !node.unclosed && IsNumericTree(node.children[0], program, depth + 1);
    case NodeKind::SumChain:
    case NodeKind::ProductChain:
      for (const Node& operand : node.children)
        if (operand.op == Op::Mod || !IsNumericTree(operand, program, depth + 1)) return false;
      return true;
    default:
      return false;
  }
}

// True for a numeric tree, or for a comparison of exactly two numeric trees. Example: "a+1 > b*2"
// is true; "a MOD 2 = 0" is false.
bool HasNumericForm(const ExpressionProgram& program) {
  const Node& root = program.root;
  if (root.kind == NodeKind::CompareChain)
    return root.children.size() == 2 && IsNumericTree(root.children[0], program, 1) &&
           IsNumericTree(root.children[1], program, 1);
  return IsNumericTree(root, program, 0);
}

// An OR root always short-circuits. An AND root, or an AND operand of an OR root, does so only
// when the text has no top-level OR word. Example: in "a AND b XOR c" the AND operand is marked,
// in "a AND b OR c" it is not. Groups below these nodes are not marked.
void MarkShortCircuit(Node& root, std::u16string_view text) {
  const bool andMayStop = !HasTopLevelOr(text);
  if (root.kind == NodeKind::OrChain) {
    root.shortCircuit = true;
    for (Node& child : root.children)
      if (child.kind == NodeKind::AndChain) child.shortCircuit = andMayStop;
  } else if (root.kind == NodeKind::AndChain) {
    root.shortCircuit = andMayStop;
  }
}

std::shared_ptr<ExpressionProgram> BuildProgram(std::u16string_view text, ParseDepth& depth) {
  auto program = std::make_shared<ExpressionProgram>();
  program->text = std::u16string(text);
  // Only the call made with depth zero clears a refused program; nested calls return their partial
  // programs to it.
  const bool outermost = depth.depth == 0;
  {
    // The scope ends the guard before the check below, so depth is back to its starting value
    // there.
    DepthGuard guard(depth);
    if (depth.tooDeep) {
      program->root.kind = NodeKind::Fail;
      program->root.fail = FailKind::TooDeep;
    } else {
      // An empty or blank text has no tokens and keeps a default root, without short-circuit marks
      // or a numeric form.
      std::vector<Token> tokens = Tokenizer(text).Run();
      if (!tokens.empty()) {
        Parser parser(std::move(tokens), *program, depth);
        program->root = parser.ParseTop();
        MarkShortCircuit(program->root, text);
        program->numericForm = HasNumericForm(*program);
      }
    }
  }
  if (outermost && depth.tooDeep) {
    // Too deep somewhere: the whole expression is refused, nothing runs.
    program->root = Node();
    program->numericForm = false;
    program->root.kind = NodeKind::Fail;
    program->root.fail = FailKind::TooDeep;
    program->names.clear();
    program->calls.clear();
    program->indexLists.clear();
    program->literals.clear();
  }
  return program;
}

CompiledExpression CompileNested(std::u16string_view text, ParseDepth& depth) {
  // Once too deep, no further nested program is built; the empty result has an empty Text().
  if (depth.tooDeep) return CompiledExpression();
  return CompiledExpression(BuildProgram(text, depth));
}

}  // namespace

CompiledExpression CompileExpression(std::u16string_view text) {
  // Each top-level compile starts with a fresh counter, so depth never carries over between
  // expressions.
  ParseDepth depth;
  return CompiledExpression(BuildProgram(text, depth));
}

// The name part is the text before the first "[". It must be non-empty and must not start with a
// digit, and it may hold only letters, digits, "_", "$", "@", "." or characters from 0x80 up. With
// a bracket the text must end in "]"; what is inside is not checked. Example: "A.B[1]" passes,
// "1A" and "A[1" do not.
bool IsPlaceText(std::u16string_view text) {
  auto isNameChar = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || c == u'@' || c == u'.' || c >= 0x80;
  };
  const size_t bracket = text.find(u'[');
  const std::u16string_view name = text.substr(0, bracket);
  if (name.empty() || (name[0] >= u'0' && name[0] <= u'9')) return false;
  if (!std::all_of(name.begin(), name.end(), isNameChar)) return false;
  return bracket == std::u16string_view::npos || text.back() == u']';
}

CompiledPlace CompilePlace(std::u16string_view text) {
  ParseDepth depth;
  std::unique_ptr<NameRef> ref = BuildNameRef(Trim(text), depth);
  // Indices too deep to compile are dropped, and the place carries an error message instead.
  if (depth.tooDeep) {
    ref->indices.clear();
    ref->indexError = u"hjgnbukai:" + std::u16string(u"nested too deeply: ") + ref->text;
  }
  return CompiledPlace(std::shared_ptr<const NameRef>(std::move(ref)));
}

std::vector<std::u16string> SplitTopLevelList(std::u16string_view text) { return SplitList(text, true); }

// ---- Syntax faults -------------------------------------------------------------------

namespace {

using Fault = ExpressionFault;

// FaultOf and FaultOfNested call each other: each nested piece is checked as a whole expression of
// its own.
std::optional<Fault> FaultOfNested(std::u16string_view whole, size_t& cursor, const std::u16string& nested);

// The faults of the pieces the parser compiled apart (call arguments,
// indices), each placed by where it stands in `text`.
std::optional<Fault> NestedFault(std::u16string_view text, const ExpressionProgram& program) {
  // Each piece is placed by searching for its text. Name indices are searched from the name's
  // first match. Calls advance a shared cursor, and index lists are searched from the last call
  // found, so a repeated piece lands on the first match from that point.
  size_t cursor = 0;
  for (const auto& name : program.names) {
    if (!name->indexError.empty()) {
      return Fault{Fault::Kind::kTooManyIndices, text.find(name->text), name->text};
    }
    size_t inName = text.find(name->text);
    for (const CompiledExpression& index : name->indices)
      if (auto fault = FaultOfNested(text, inName, index.Text())) return fault;
  }
  for (const auto& call : program.calls) {
    size_t inCall = text.find(call->text, cursor);
    // A call whose text is not found counts as standing at offset 0.
    if (inCall == std::u16string_view::npos) inCall = 0;
    cursor = inCall;
    for (const CallArgument& argument : call->arguments)
      if (auto fault = FaultOfNested(text, inCall, argument.text)) return fault;
  }
  for (const auto& indices : program.indexLists)
    for (const CompiledExpression& index : indices)
      if (auto fault = FaultOfNested(text, cursor, index.Text())) return fault;
  return std::nullopt;
}

std::optional<Fault> FaultOf(std::u16string_view text) {
  // Order of checks: failed tokens, then nothing to parse, depth, first failure, unclosed
  // parenthesis, and last the nested pieces. The first fault found is the one returned.
  std::vector<Token> tokens = Tokenizer(text).Run();
  for (const Token& token : tokens) {
    if (!token.failed) continue;
    const std::u16string piece(text.substr(token.start, token.end - token.start));
    return Fault{token.type == TokenType::String ? Fault::Kind::kUnclosedString : Fault::Kind::kBadNumber,
                 token.start, piece};
  }
  if (tokens.empty()) return std::nullopt;
  ExpressionProgram program;
  ParseDepth depth;
  // The tokens are copied because the parser takes ownership of its list, and the positions of the
  // failure and the unclosed parenthesis are token indices into this copy.
  const std::vector<Token> kept = tokens;
  Parser parser(std::move(tokens), program, depth);
  program.root = parser.ParseTop();
  if (depth.tooDeep) return Fault{Fault::Kind::kTooDeep, 0, {}};
  if (const size_t at = parser.FirstFailure(); at != std::u16string_view::npos) {
    // A failure with no tokens left is placed at the end of the text. Example: "1 +" runs out
    // after "+" and gives kIncomplete at offset 3.
    if (at >= kept.size()) return Fault{Fault::Kind::kIncomplete, text.size(), {}};
    const Token& token = kept[at];
    return Fault{Fault::Kind::kUnexpected, token.start, std::u16string(text.substr(token.start, token.end - token.start))};
  }
  if (const size_t at = parser.FirstUnclosed(); at != std::u16string_view::npos)
    return Fault{Fault::Kind::kUnclosedParenthesis, kept[at].start, u"("};
  return NestedFault(text, program);
}

std::optional<Fault> FaultOfNested(std::u16string_view whole, size_t& cursor, const std::u16string& nested) {
  // Example: in "a + f(1 +)" the argument "1 +" is found at 6, and its own kIncomplete at 3
  // becomes offset 9. The cursor then moves past the piece, so the next search starts after it; a
  // piece not found counts as standing at 0.
  size_t at = whole.find(nested, cursor == std::u16string_view::npos ? 0 : cursor);
  if (at == std::u16string_view::npos) at = 0;
  cursor = at + nested.size();
  std::optional<Fault> fault = FaultOf(nested);
  if (fault) fault->offset += at;
  return fault;
}

}  // namespace

std::optional<ExpressionFault> FindExpressionFault(std::u16string_view text) { return FaultOf(text); }

}  // namespace orba::lang
