/*
 * Turns block and keyword statements into kinds and operands for the executor. MatchBlocks visits
 * each statement once, in order. An opener scans forward with ScanForCloser, sets matched_ on the
 * partners it finds, and replaces its own text with operands joined by kOperandSeparator; these
 * carry signed distances to those partners. Because openers come before their partners, a partner
 * visited later only needs its matched_ flag, and one left unclaimed becomes an error. Errors
 * overwrite the statement with the error marker, and later visits skip it. CheckConstructors
 * separately rejects module constructors declared with arguments.
 */
#include "engine/lang/load/block_matcher.h"

#include <array>
#include <optional>
#include <string_view>

#include "engine/common/message_language.h"
#include "engine/lang/load/definitions_pass.h"
#include "engine/lang/load/statement_kinds.h"
#include "engine/lang/compile/text_scan.h"

namespace orba::lang {
namespace {

using Statements = std::vector<std::u16string>;

// The six nesting block types and their opening and closing words.
enum Block { kIfBlock, kSelectBlock, kForBlock, kWhileBlock, kRepeatBlock, kTryBlock, kBlockCount };

// Both arrays are indexed by Block, so OpenerOf and CloserOf return a Block value, or -1 for any
// other word.
constexpr std::array<std::u16string_view, kBlockCount> kOpeners{u"IFB", u"SELECT", u"FOR", u"WHILE", u"REPEAT", u"TRY"};
constexpr std::array<std::u16string_view, kBlockCount> kClosers{u"ENDIF", u"SELEND", u"NEXT", u"WEND", u"UNTIL",
                                                                u"ENDTRY"};

int OpenerOf(std::u16string_view word) {
  for (int b = 0; b < kBlockCount; ++b) if (kOpeners[b] == word) return b;
  return -1;
}

int CloserOf(std::u16string_view word) {
  for (int b = 0; b < kBlockCount; ++b) if (kClosers[b] == word) return b;
  return -1;
}

// Widens the decimal digits and minus sign one by one; all are ASCII, so -12 becomes u"-12".
std::u16string Num(long long n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Text after the first word, trimmed.
std::u16string_view Operand(std::u16string_view statement) {
  // A statement with no blank has no operand, so "ENDIF" gives an empty view.
  const size_t space = statement.find(u' ');
  return space == std::u16string_view::npos ? std::u16string_view() : TrimBlanksView(statement.substr(space + 1));
}

std::u16string Crossing(std::u16string_view block, std::u16string_view statement) {
  return Msg(std::u16string(block) + u" がループかブロックを跨いでいる、もしくはブロックの対応が取れていない: ",
             std::u16string(block) + u" steps over the loop or block: ") +
         std::u16string(statement);
}

// Scans forward from `start` for the closer of `block` at nesting level 0,
// counting the other five block types separately. `atLevelZero` sees every
// statement at level 0 of the block (and may stop the scan by returning
// false). Returns the closer's index; sets `crossed` to the first statement
// of a block that the pair steps over.
struct ScanResult {
  std::optional<size_t> closer;
  std::optional<size_t> crossed;
};

template <typename AtLevelZero>
ScanResult ScanForCloser(const Statements& st, size_t start, Block block, AtLevelZero atLevelZero) {
  ScanResult result;
  // level counts only nested blocks of the same type. The other five types are tallied in counts,
  // and firstOf records where each tally last left zero.
  int level = 0;
  std::array<int, kBlockCount> counts{};
  std::array<size_t, kBlockCount> firstOf{};
  for (size_t i = start + 1; i < st.size(); ++i) {
    const std::u16string_view word = FirstWord(st[i]);
    // A scan never crosses FEND: reaching it returns with no closer, so a block cannot close in
    // another function.
    if (word == u"FEND") return result;
    const int opener = OpenerOf(word);
    const int closer = CloserOf(word);
    // Worked case: IFB at 0, FOR at 1, ENDIF at 2 leaves counts[kForBlock] at 1, so the ENDIF is
    // the closer and crossed is 1. A stray NEXT at 1 instead drives the count to -1, with the same
    // result.
    if (closer == block && level == 0) {
      result.closer = i;
      for (int b = 0; b < kBlockCount; ++b) {
        if (b != block && counts[b] != 0) {
          if (!result.crossed || firstOf[b] < *result.crossed) result.crossed = firstOf[b];
        }
      }
      return result;
    }
    if (opener == block) {
      ++level;
    } else if (closer == block) {
      --level;
    } else if (opener >= 0 || closer >= 0) {
      const int b = opener >= 0 ? opener : closer;
      if (counts[b] == 0) firstOf[b] = i;
      counts[b] += opener >= 0 ? 1 : -1;
    }
    // The callback runs after the level update, so it also sees the closer of a nested same-type
    // block as the level returns to 0. Returning false ends the scan with no closer.
    if (level == 0 && !atLevelZero(i, word)) return result;
  }
  return result;
}

long long Distance(size_t from, size_t to) { return static_cast<long long>(to) - static_cast<long long>(from); }
// The offset for an absent partner is chosen so that adding it to the opener's index gives -1; for
// an opener at 5 it is -6.
long long Missing(size_t at) { return -1 - static_cast<long long>(at); }

class Matcher {
 public:
  // matched_ starts all false; only openers set it, for the partners they claim.
  Matcher(Statements& st, std::vector<int>& kinds) : st_(st), kinds_(kinds), matched_(st.size(), false) {}

  void Run() {
    // Every statement starts as kPlain, so a statement that is unknown or fails keeps that kind.
    kinds_.assign(st_.size(), kPlain);
    for (size_t s = 0; s < st_.size(); ++s) Visit(s);
  }

 private:
  void Fail(size_t s, const std::u16string& message) { MarkError(st_[s], message); }

  void Visit(size_t s) {
    const std::u16string_view word = FirstWord(st_[s]);
    if (word.empty() || st_[s].rfind(kErrorMarker, 0) == 0) return;
    // An ELSEIF is matched like an IFB from its own position, so each ELSEIF points at the next
    // ELSEIF, the ELSE and the shared ENDIF.
    if (word == u"IFB" || word == u"ELSEIF") return MatchIf(s);
    if (word == u"FOR") return MatchFor(s);
    if (word == u"WHILE") return MatchWhile(s);
    if (word == u"REPEAT") return MatchRepeat(s);
    if (word == u"SELECT") return MatchSelect(s);
    if (word == u"TRY") return MatchTry(s);
    if (word == u"FINALLY") {
      // FINALLY is checked against its TRY first; only then is its body scanned for statements
      // that would leave it.
      if (!CheckPartner(s, kFinally, u"TRY")) return;
      return CheckFinallyBody(s);
    }
    struct Partner { std::u16string_view word; int kind; std::u16string_view opener; };
    static constexpr Partner kPartners[] = {
        {u"ENDIF", kEndif, u"IFB"}, {u"ELSE", kElse, u"IFB"}, {u"NEXT", kNext, u"FOR"},
        {u"WEND", kWend, u"WHILE"}, {u"UNTIL", kUntil, u"REPEAT"}, {u"SELEND", kSelend, u"SELECT"},
        {u"CASE", kCase, u"SELECT"}, {u"DEFAULT", kDefault, u"SELECT"}, {u"EXCEPT", kExcept, u"TRY"},
        {u"ENDTRY", kEndtry, u"TRY"},
    };
    for (const auto& p : kPartners) {
      if (word == p.word) {
        // Partners only get a kind and operand, because their positions are already encoded in the
        // opener.
        CheckPartner(s, p.kind, p.opener);
        return;
      }
    }
    struct Keyword { std::u16string_view word; int kind; bool noOperand; };
    static constexpr Keyword kKeywords[] = {
        {u"PRINT", kPrint, false}, {u"THREAD", kThread, false}, {u"DEF_DLL", kDefDll, false},
        {u"DIM", kDim, false}, {u"HASHTBL", kHashtbl, false}, {u"BREAK", kBreak, false},
        {u"CONTINUE", kContinue, false}, {u"EXIT", kExit, false}, {u"CALL", kCallFile, false},
        {u"EXITEXIT", kExitExit, false}, {u"WITH", kWith, false}, {u"ENDWITH", kEndwith, true},
        {u"COM_ERR_IGN", kComErrIgn, true}, {u"COM_ERR_RET", kComErrRet, true}, {u"FEND", kFend, true},
    };
    for (const auto& k : kKeywords) {
      if (word == k.word) {
        const std::u16string operand(Operand(st_[s]));
        // The keyword itself is dropped and the statement keeps only its operand. Keywords flagged
        // noOperand must have none, so "FEND X" fails.
        if (k.noOperand && !operand.empty()) return Fail(s, u"SyntaxError-49");
        kinds_[s] = k.kind;
        st_[s] = operand;
        return;
      }
    }
    if (st_[s] == kNopStatement) kinds_[s] = kNop;
  }

  // Partner statements must have been claimed by their opener.
  bool CheckPartner(size_t s, int kind, std::u16string_view opener) {
    if (!matched_[s]) {
      Fail(s, Msg(u"対応する " + std::u16string(opener) + u" が無い", u"No corresponding " + std::u16string(opener)));
      return false;
    }
    kinds_[s] = kind;
    // Only UNTIL and CASE keep their text, since they carry an expression; other partners are
    // emptied.
    st_[s] = kind == kUntil || kind == kCase ? std::u16string(Operand(st_[s])) : std::u16string();
    return true;
  }

  void MatchIf(size_t s) {
    std::u16string_view condition = Operand(st_[s]);
    // A trailing THEN is cut by four characters, which keeps a closing parenthesis: "(A>1)THEN"
    // becomes "(A>1)", and "A THEN" becomes "A" after trimming.
    if (condition.size() >= 5 && (condition.substr(condition.size() - 5) == u" THEN" ||
                                  condition.substr(condition.size() - 5) == u")THEN"))
      condition = TrimBlanksView(condition.substr(0, condition.size() - 4));
    std::optional<size_t> elseIf, elsePos;
    std::u16string error;
    const ScanResult r = ScanForCloser(st_, s, kIfBlock, [&](size_t i, std::u16string_view word) {
      // Only the first ELSEIF before any ELSE is recorded here; a later ELSEIF is reached through
      // the operand of the one before it.
      if (word == u"ELSEIF" && !elseIf && !elsePos) {
        elseIf = i;
      } else if (word == u"ELSE") {
        if (elsePos) {
          error = Msg(u"ELSE多重定義", u"ELSE Multiplex definition");
          return false;
        }
        if (!Operand(st_[i]).empty()) {
          error = Msg(u"ELSE行に記述がある", u"ELSE: SyntaxError");
          return false;
        }
        elsePos = i;
      }
      return true;
    });
    // The callback stops the scan on a bad ELSE, which leaves no closer, so its error must be
    // checked before the missing ENDIF.
    if (!error.empty()) return Fail(s, error);
    if (!r.closer) return Fail(s, Msg(u"IFB に対しENDIF が無い", u"It doesn't have ENDIF toward IFB"));
    if (r.crossed) return Fail(s, Crossing(u"IFB(IF)-ENDIF", st_[*r.crossed]));
    const size_t endif = *r.closer;
    matched_[endif] = true;
    if (elseIf) matched_[*elseIf] = true;
    if (elsePos) matched_[*elsePos] = true;
    kinds_[s] = kIfb;
    // The operand holds the condition, then the ELSEIF, ELSE and ENDIF offsets. An IFB at 10 with
    // ELSE at 14 and ENDIF at 17 gives offsets -11, 4 and 7.
    st_[s] = std::u16string(condition) + kOperandSeparator +
             Num(elseIf ? Distance(s, *elseIf) : Missing(s)) + kOperandSeparator +
             Num(elsePos ? Distance(s, *elsePos) : Missing(s)) + kOperandSeparator + Num(Distance(s, endif));
  }

  // Finds the NEXT of a FOR; empty on error (already marked).
  std::optional<size_t> FindNext(size_t s) {
    const ScanResult r = ScanForCloser(st_, s, kForBlock, [](size_t, std::u16string_view) { return true; });
    if (!r.closer) {
      Fail(s, Msg(u"FORに対しNEXTが無い", u"It doesn't have NEXT toward FOR"));
      return std::nullopt;
    }
    if (r.crossed) {
      Fail(s, Crossing(u"FOR-NEXT", st_[*r.crossed]));
      return std::nullopt;
    }
    // NEXT must stand alone, because CheckPartner later empties its text.
    if (!Operand(st_[*r.closer]).empty()) {
      Fail(s, Msg(u"NEXT の後に記述はできません", u"Must describe nothing to NEXT"));
      return std::nullopt;
    }
    matched_[*r.closer] = true;
    return r.closer;
  }

  void MatchFor(size_t s) {
    const std::u16string header(Operand(st_[s]));
    const std::u16string_view h = header;
    const size_t in = FindOutside(h, u" IN ", kOutsideQuotes | kOutsideParens | kOutsideBrackets);
    const size_t equals = FindOutside(h, u'=', kOutsideQuotes | kOutsideParens | kOutsideBrackets);
    // The counting form is chosen when an '=' outside quotes and brackets comes before any " IN ";
    // otherwise the FOR-IN form requires " IN ".
    if (equals != std::u16string_view::npos && (in == std::u16string_view::npos || equals < in)) {
      const std::u16string_view variable = TrimBlanksView(h.substr(0, equals));
      if (variable.empty()) return Fail(s, Msg(u"変数が無い", u"SyntaxError-50"));
      const std::u16string_view rest = h.substr(equals + 1);
      const size_t to = FindWord(rest, u"TO");
      if (to == std::u16string_view::npos) return Fail(s, Msg(u"TOが無い", u"It doesn't have \"TO\""));
      const std::u16string_view start = TrimBlanksView(rest.substr(0, to));
      std::u16string_view end = rest.substr(to + 2);
      std::u16string_view step = u"1";
      // STEP is looked for only after TO and defaults to 1. "I = 1 TO 10 STEP 2" yields start "1",
      // end "10" and step "2".
      if (const size_t at = FindWord(end, u"STEP"); at != std::u16string_view::npos) {
        step = TrimBlanksView(end.substr(at + 4));
        end = end.substr(0, at);
      }
      end = TrimBlanksView(end);
      const auto next = FindNext(s);
      if (!next) return;
      kinds_[s] = kFor;
      st_[s] = std::u16string(variable) + kOperandSeparator + std::u16string(start) + kOperandSeparator +
               std::u16string(end) + kOperandSeparator + std::u16string(step) + kOperandSeparator +
               Num(Distance(s, *next));
      return;
    }
    if (in == std::u16string_view::npos) return Fail(s, Msg(u"\"IN\" もしくは \"=\" 指定が無い", u"It doesn't have \"IN\""));
    const std::u16string_view variable = TrimBlanksView(h.substr(0, in));
    if (variable.empty()) return Fail(s, Msg(u"変数が無い", u"SyntaxError-51"));
    // in + 4 skips the matched " IN " together with its blanks.
    const std::u16string_view list = TrimBlanksView(h.substr(in + 4));
    const auto next = FindNext(s);
    if (!next) return;
    kinds_[s] = kForIn;
    st_[s] = std::u16string(variable) + kOperandSeparator + std::u16string(list) + kOperandSeparator +
             Num(Distance(s, *next));
  }

  // Position of `word` standing as a word of its own (blank or ")" before,
  // blank or end after), outside string literals; npos when absent. A name
  // such as AUTO therefore never hides a TO.
  static size_t FindWord(std::u16string_view text, std::u16string_view word) {
    size_t from = 0;
    for (;;) {
      const size_t at = FindOutside(text.substr(from), word, kOutsideQuotes);
      if (at == std::u16string_view::npos) return at;
      const size_t pos = from + at;
      // Besides a blank or ')', a closing quote may stand before the word; '(', a quote, '-' or
      // '$' may follow it.
      const bool beforeOk = pos == 0 || text[pos - 1] == u' ' || text[pos - 1] == u')' || text[pos - 1] == u'"';
      const size_t after = pos + word.size();
      const bool afterOk = after == text.size() || text[after] == u' ' || text[after] == u'(' ||
                           text[after] == u'"' || text[after] == u'-' || text[after] == u'$';
      // A match at position 0 never counts, so the search continues past it.
      if (beforeOk && afterOk && pos > 0) return pos;
      from = pos + 1;
    }
  }

  void MatchWhile(size_t s) {
    const std::u16string condition(Operand(st_[s]));
    const ScanResult r = ScanForCloser(st_, s, kWhileBlock, [](size_t, std::u16string_view) { return true; });
    if (!r.closer) return Fail(s, Msg(u"WHILE に対しWEND が無い", u"It doesn't have WEND toward WHILE"));
    if (r.crossed) return Fail(s, Crossing(u"WHILE-WEND", st_[*r.crossed]));
    matched_[*r.closer] = true;
    kinds_[s] = kWhile;
    st_[s] = condition + kOperandSeparator + Num(Distance(s, *r.closer));
  }

  void MatchRepeat(size_t s) {
    if (!Operand(st_[s]).empty())
      return Fail(s, Msg(u"REPEAT の後に記述はできません", u"Something is here after REPEAT"));
    const ScanResult r = ScanForCloser(st_, s, kRepeatBlock, [](size_t, std::u16string_view) { return true; });
    // UNTIL must carry an expression, which CheckPartner then keeps as its operand.
    if (!r.closer || Operand(st_[*r.closer]).empty())
      return Fail(s, Msg(u"UNTIL に対し REPEAT が無いか式定義が無い", u"It doesn't have REPEAT toward UNTIL"));
    if (r.crossed) return Fail(s, Crossing(u"REPEAT-UNTIL", st_[*r.crossed]));
    matched_[*r.closer] = true;
    kinds_[s] = kRepeat;
    // The first operand field is left empty, followed by the offset: REPEAT at 3 and UNTIL at 8
    // give an empty field and 5.
    st_[s] = std::u16string(1, kOperandSeparator) + Num(Distance(s, *r.closer));
  }

  void MatchSelect(size_t s) {
    const std::u16string selector(Operand(st_[s]));
    std::vector<size_t> cases;
    std::optional<size_t> defaultPos;
    bool doubleDefault = false;
    // Only level-0 CASE and DEFAULT statements are collected, in statement order; those of a
    // nested SELECT sit at level 1.
    const ScanResult r = ScanForCloser(st_, s, kSelectBlock, [&](size_t i, std::u16string_view word) {
      if (word == u"CASE") {
        cases.push_back(i);
      } else if (word == u"DEFAULT") {
        // A second DEFAULT and a DEFAULT with text both set doubleDefault and stop the scan.
        if (defaultPos || !Operand(st_[i]).empty()) {
          doubleDefault = true;
          return false;
        }
        defaultPos = i;
        cases.push_back(i);
      }
      return true;
    });
    if (doubleDefault) return Fail(s, Msg(u"DEFAULT 多重定義 or SyntaxError", u"DEFAULT Multiplex definition"));
    if (!r.closer) return Fail(s, Msg(u"SELECT に対し SELEND が無い", u"It doesn't have SELEND toward SELECT"));
    if (r.crossed) return Fail(s, Crossing(u"SELECT-SELEND", st_[*r.crossed]));
    std::u16string operand = selector + kOperandSeparator;
    for (const size_t c : cases) {
      matched_[c] = true;
      const bool isDefault = defaultPos && c == *defaultPos;
      // CASE text is still raw here, because each CASE is visited after its SELECT. SELECT x at
      // 20, CASE 1 at 21, DEFAULT at 23 and SELEND at 25 give x, "1,1", "3,DEFAULT" and
      // "5,SELEND".
      operand += Num(Distance(s, c)) + u"," + (isDefault ? std::u16string(u"DEFAULT") : std::u16string(Operand(st_[c]))) +
                 kOperandSeparator;
    }
    operand += Num(Distance(s, *r.closer)) + u",SELEND";
    matched_[*r.closer] = true;
    kinds_[s] = kSelect;
    st_[s] = std::move(operand);
  }

  void MatchTry(size_t s) {
    if (!Operand(st_[s]).empty()) return Fail(s, Msg(u"TRY の後に記述はできません", u"Something is here after TRY"));
    std::optional<size_t> handler;
    // The first scan stops at the first level-0 FINALLY or EXCEPT, so it never reaches a closer
    // and reports no crossing; CrossedBetween checks that stretch instead. An ENDTRY at level 0
    // before any handler ends the scan with no handler.
    ScanForCloser(st_, s, kTryBlock, [&](size_t i, std::u16string_view word) {
      if (word == u"FINALLY" || word == u"EXCEPT") {
        handler = i;
        return false;
      }
      return true;
    });
    if (!handler)
      return Fail(s, Msg(u"TRY に対し FINALLY, EXCEPT が無い", u"It doesn't have FINALLY or EXCEPT toward TRY"));
    if (const auto crossed = CrossedBetween(s, *handler)) return Fail(s, Crossing(u"TRY", st_[*crossed]));
    // The second scan starts at the handler and finds the ENDTRY, with nested TRY blocks raising
    // its level.
    const ScanResult second = ScanForCloser(st_, *handler, kTryBlock, [](size_t, std::u16string_view) { return true; });
    if (!second.closer)
      return Fail(s, Msg(u"FINALLY, EXCEPT に対し ENDTRY が無い", u"It doesn't have ENDTRY toward FINALLY or EXCEPT"));
    if (second.crossed) return Fail(s, Crossing(u"FINALLY or EXCEPT", st_[*second.crossed]));
    matched_[*handler] = true;
    matched_[*second.closer] = true;
    const bool isExcept = FirstWord(st_[*handler]) == u"EXCEPT";
    kinds_[s] = kTry;
    // Unlike the other openers, these fields are joined by blanks: 1 for EXCEPT or 0 for FINALLY,
    // the handler offset, then the ENDTRY offset measured from the handler. TRY at 40, EXCEPT at
    // 45 and ENDTRY at 48 give "1 5 3".
    st_[s] = Num(isExcept ? 1 : 0) + u" " + Num(Distance(s, *handler)) + u" " + Num(Distance(*handler, *second.closer));
  }

  // The first statement of a block that is open or unbalanced between two
  // statements of one level.
  std::optional<size_t> CrossedBetween(size_t from, size_t to) const {
    std::array<int, kBlockCount> counts{};
    std::array<size_t, kBlockCount> firstOf{};
    int tryLevel = 0;
    for (size_t i = from + 1; i < to; ++i) {
      const std::u16string_view word = FirstWord(st_[i]);
      const int opener = OpenerOf(word);
      const int closer = CloserOf(word);
      // TRY and ENDTRY words are skipped, so only the five other block types are balanced.
      if (opener == kTryBlock) { ++tryLevel; continue; }
      if (closer == kTryBlock) { --tryLevel; continue; }
      if (opener >= 0 || closer >= 0) {
        const int b = opener >= 0 ? opener : closer;
        if (counts[b] == 0) firstOf[b] = i;
        counts[b] += opener >= 0 ? 1 : -1;
      }
    }
    std::optional<size_t> crossed;
    for (int b = 0; b < kBlockCount; ++b)
      if (b != kTryBlock && counts[b] != 0 && (!crossed || firstOf[b] < *crossed)) crossed = firstOf[b];
    return crossed;
  }

  // BREAK and CONTINUE may leave only loops begun inside the FINALLY part;
  // EXIT may not stand there at all.
  void CheckFinallyBody(size_t s) {
    int loops = 0;
    int tryLevel = 0;
    for (size_t i = s + 1; i < st_.size(); ++i) {
      const std::u16string_view word = FirstWord(st_[i]);
      // The scan ends at the FINALLY's own ENDTRY, found by counting nested TRY blocks, or at
      // FEND.
      if (word == u"FEND") return;
      if (word == u"TRY") ++tryLevel;
      if (word == u"ENDTRY") {
        if (tryLevel == 0) return;
        --tryLevel;
      }
      // Statements after the FINALLY are not rewritten yet: their words tell.
      if (word == u"FOR" || word == u"WHILE" || word == u"REPEAT") ++loops;
      if (word == u"NEXT" || word == u"WEND" || word == u"UNTIL") --loops;
      // BREAK or CONTINUE counts as leaving only when no loop opened after the FINALLY is still
      // open. FINALLY, FOR, BREAK passes; FINALLY, BREAK fails.
      const bool leaves = ((word == u"BREAK" || word == u"CONTINUE") && loops <= 0) || word == u"EXIT";
      if (leaves) {
        return Fail(s, Msg(u"FINALLY部では Break, Continue, Exit は使えません",
                           u"\"Break\", \"Continue\", and \"Exit\" cannot be used in the part FINALLY"));
      }
    }
  }

  Statements& st_;
  std::vector<int>& kinds_;
  std::vector<bool> matched_;
};

}  // namespace

// With no blank, find gives npos and the whole statement is returned.
std::u16string_view FirstWord(std::u16string_view statement) {
  return statement.substr(0, statement.find(u' '));
}

void MatchBlocks(Statements& statements, std::vector<int>& kinds) { Matcher(statements, kinds).Run(); }

void CheckConstructors(const Statements& statements, Definitions& definitions) {
  // Modules are checked in number order, and only the first offending constructor is reported.
  for (const auto& module : definitions.modules.NamesInOrder()) {
    const FunctionEntry* f = definitions.functions.Find(module + u"." + module);
    if (!f || f->header >= statements.size()) continue;
    const std::u16string_view header = statements[f->header];
    const size_t open = header.find(u'(');
    const size_t close = header.rfind(u')');
    // Only non-blank text between the first '(' and the last ')' counts as arguments: headers
    // ending in "()" or "( )" pass, while one ending in "(a)" is reported.
    if (open != std::u16string_view::npos && close != std::u16string_view::npos && close > open &&
        !TrimBlanksView(header.substr(open + 1, close - open - 1)).empty()) {
      definitions.ReportOnce(Msg(u"コンストラクタ関数に引数は付けられません", u"Argument is not put on the constructor function"),
                             f->header);
      return;
    }
  }
}

}  // namespace orba::lang
