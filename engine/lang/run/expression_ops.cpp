#include "engine/lang/run/expression_ops.h"

#include <cmath>

#include "engine/lang/data/number_text.h"
#include "engine/lang/data/text_compare.h"

namespace orba::lang {

// ---- Escapes -------------------------------------------------------------------

namespace {

// One escape: its written form, the text it becomes, and whether it belongs to the underscore
// forms, which stay active under specialChar.
struct Escape {
  std::u16string_view written;
  std::u16string_view meaning;
  bool underscoreForm;
};

// The loop takes the first entry that matches; with specialChar only the first three entries are
// tried.
constexpr Escape kEscapes[] = {
    {u"<#_DBL>", u"\"", true}, {u"<#_CR>", u"\r\n", true}, {u"<#_TAB>", u"\t", true},
    {u"<#DBL>", u"\"", false}, {u"<#CR>", u"\r\n", false}, {u"<#TAB>", u"\t", false},
};

// Expands from `first` (the position of the first "<#") on.
std::u16string ExpandFrom(std::u16string_view text, size_t first, bool specialChar) {
  // Every meaning is shorter than its written form (six units become one, five become two), so the
  // output never grows past the input's size.
  std::u16string out;
  out.reserve(text.size());
  // The part before `first` holds no "<#", so it is copied without scanning.
  out.append(text.substr(0, first));
  size_t i = first;
  while (i < text.size()) {
    const size_t next = text.find(u"<#", i);
    if (next == std::u16string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, next - i));
    const std::u16string_view rest = text.substr(next);
    bool matched = false;
    for (const Escape& e : kEscapes) {
      if (!e.underscoreForm && specialChar) continue;
      // substr clamps at the end, so a cut-off "<#C" at the end of the text matches nothing.
      if (rest.substr(0, e.written.size()) == e.written) {
        out.append(e.meaning);
        i = next + e.written.size();
        matched = true;
        break;
      }
    }
    // An unknown "<#" is kept as it stands and the scan resumes right after it, so "<#<#TAB>"
    // gives "<#" followed by a tab.
    if (!matched) {
      out.append(u"<#");
      i = next + 2;
    }
  }
  return out;
}

}  // namespace

std::u16string ExpandEscapes(std::u16string_view text, bool specialChar) {
  const size_t first = text.find(u"<#");
  if (first == std::u16string_view::npos) return std::u16string(text);
  return ExpandFrom(text, first, specialChar);
}

// Returns true whenever "<#" occurs, even if nothing expanded; the string is replaced only when it
// changed.
bool ExpandEscapesInPlace(std::u16string& text, bool specialChar) {
  const size_t first = text.find(u"<#");
  if (first == std::u16string::npos) return false;
  std::u16string expanded = ExpandFrom(text, first, specialChar);
  if (expanded != text) text = std::move(expanded);
  return true;
}

// ---- Plus ----------------------------------------------------------------------------

namespace {

// Stores a floating result, unless it is an overflow or an invalid
// operation the processor would raise for (see the header).
bool StoreResult(Value& left, double a, double b, double result, bool masked) {
  // Overflow rule: 1e308 + 1e308 is infinite from finite operands and fails unless masked. An
  // infinite operand carried through, as in inf + 1, is stored.
  if (!masked && !std::isfinite(result) && std::isfinite(a) && std::isfinite(b)) return false;
  // A NaN from non-NaN operands fails unless masked: inf - inf passes the check above (an operand
  // is infinite) but fails here.
  if (!masked && std::isnan(result) && !std::isnan(a) && !std::isnan(b)) return false;
  left = Value::Number(result);
  return true;
}

// "Reads as a number" for the plus and comparison rules: the text as it
// stands, without the exponent-sign rule.
bool ReadsAsNumber(const std::u16string& text) { return IsNumericText(text, true, false); }

// A non-string value is judged by its text form; a value without one never reads as a number.
bool ValueReadsAsNumber(const Value& value) {
  if (value.IsString()) return ReadsAsNumber(value.StringText());
  const auto text = ToText(value);
  return text && ReadsAsNumber(*text);
}

// Appends `right` to a string value, in place when `left` alone holds it.
void AppendText(Value& left, std::u16string_view right, bool rightFreeOfEscapes) {
  // Both flags are taken before appending, because the append changes left's text.
  const bool leftFree = left.StringKnownFreeOfEscapes();
  // A "<" at the end of left and a "#" at the start of right make a new "<#" across the seam, as
  // in "a<" + "#CR>", so the escape-free mark must not be kept.
  const bool joinsEscape = !left.StringText().empty() && left.StringText().back() == u'<' &&
                           !right.empty() && right.front() == u'#';
  // The text is extended in place only when left alone holds it; otherwise a joined copy is built
  // that keeps left's ANSI or Unicode kind.
  if (left.HoldsUniqueString()) {
    left.MutableStringText().append(right);
  } else {
    std::u16string joined;
    joined.reserve(left.StringText().size() + right.size());
    joined.append(left.StringText());
    joined.append(right);
    left = left.IsAnsiString() ? Value::AnsiString(std::move(joined)) : Value::String(std::move(joined));
  }
  if (leftFree && rightFreeOfEscapes && !joinsEscape) left.MarkStringFreeOfEscapes();
}

// Without keepAnsi, an ANSI left becomes a Unicode string before the append.
bool Concatenate(Value& left, const Value& right, bool keepAnsi) {
  if (left.IsString() && right.IsString()) {
    if (!keepAnsi && left.IsAnsiString()) left = Value::String(left.StringText());
    AppendText(left, right.StringText(), right.StringKnownFreeOfEscapes());
    return true;
  }
  const auto leftText = left.IsString() ? std::optional<std::u16string>() : ToText(left);
  const auto rightText = right.IsString() ? std::optional<std::u16string>(right.StringText()) : ToText(right);
  // Fails when either side has no text form (for a string left, only the right side can fail).
  if ((!left.IsString() && !leftText) || !rightText) return false;
  if (!left.IsString() || (!keepAnsi && left.IsAnsiString()))
    left = Value::String(left.IsString() ? left.StringText() : *leftText);
  // Right's escape-freedom is unknown after conversion, so it is passed as not free.
  AppendText(left, *rightText, false);
  return true;
}

bool AddNumbers(Value& left, const Value& right, bool masked) {
  const auto a = ToDouble(left);
  const auto b = ToDouble(right);
  if (!a || !b) return false;
  return StoreResult(left, *a, *b, *a + *b, masked);
}

}  // namespace

bool ApplyPlus(Value& left, const Value& right, bool byteTextFlag, bool floatErrorsMasked) {
  if (left.IsUnicodeString() && right.IsUnicodeString()) {
    AppendText(left, right.StringText(), right.StringKnownFreeOfEscapes());
    return true;
  }
  if (left.IsDouble() && right.IsDouble()) {
    const double a = left.DoubleValue();
    const double b = right.DoubleValue();
    return StoreResult(left, a, b, a + b, floatErrorsMasked);
  }
  if (left.IsAnsiString() && right.IsAnsiString()) {
    // Two ANSI strings that both read as numbers are added unless the byte-text flag is set: "12"
    // + "3" gives 15, and with the flag "123".
    if (!byteTextFlag && ReadsAsNumber(left.StringText()) && ReadsAsNumber(right.StringText())) {
      const double a = TextToNumber(left.StringText());
      const double b = TextToNumber(right.StringText());
      return StoreResult(left, a, b, a + b, floatErrorsMasked);
    }
    return Concatenate(left, right, true);
  }

  // Mixed kinds: EMPTY, NULL and error values first, then ANSI numbers.
  Value a = std::move(left);  // left is only written on success
  Value b = right;
  const bool aWasString = a.IsString();
  const bool bWasString = b.IsString();
  // EMPTY becomes "" next to a string and 0 otherwise, so EMPTY + "x" gives "x" and EMPTY + 5
  // gives 5; NULL becomes "" and an error value "ERROR".
  auto prepare = [](Value& v, bool otherIsString) {
    if (v.IsEmpty()) v = otherIsString ? Value::String(std::u16string()) : Value::Number(0);
    else if (v.IsNull()) v = Value::String(std::u16string());
    else if (v.IsError()) v = Value::String(std::u16string(u"ERROR"));
  };
  // aWasString and bWasString are taken before either side is prepared, so each preparation sees
  // the other side's original kind.
  prepare(a, bWasString);
  prepare(b, aWasString);
  // A numeric ANSI string becomes a number only when the other side is no string: ANSI "2" + 3
  // gives 5.
  auto ansiNumber = [](Value& v, const Value& other) {
    if (v.IsAnsiString() && !other.IsString() && ReadsAsNumber(v.StringText()))
      v = Value::Number(TextToNumber(v.StringText()));
  };
  ansiNumber(a, b);
  ansiNumber(b, a);
  if (a.IsString() || b.IsString()) {
    if (!Concatenate(a, b, false)) return false;
    left = std::move(a);
    return true;
  }
  if (ToDouble(a) && ToDouble(b)) {
    if (!AddNumbers(a, b, floatErrorsMasked)) return false;
    left = std::move(a);
    return true;
  }
  // Neither side is a string, yet one has no number form; the text forms are joined, and the
  // operation fails when one side has no text either.
  if (!Concatenate(a, b, false)) return false;
  left = std::move(a);
  return true;
}

// ---- Arithmetic and logic ------------------------------------------------------------

bool ApplyArithmetic(ArithmeticOperator op, Value& left, const Value& right, bool checkMode,
                     bool floatErrorsMasked) {
  const bool bothDoubles = left.IsDouble() && right.IsDouble();
  const auto a = bothDoubles ? std::optional<double>(left.DoubleValue()) : ToDouble(left);
  const auto b = bothDoubles ? std::optional<double>(right.DoubleValue()) : ToDouble(right);
  if (!a || !b) return false;
  switch (op) {
    case ArithmeticOperator::Subtract: return StoreResult(left, *a, *b, *a - *b, floatErrorsMasked);
    case ArithmeticOperator::Multiply: return StoreResult(left, *a, *b, *a * *b, floatErrorsMasked);
    case ArithmeticOperator::Divide:
      // Division by zero stores 0 instead of an infinity, so 5 / 0 and 0 / 0 both give 0 without
      // failing.
      return StoreResult(left, *a, *b, *b == 0 ? 0.0 : *a / *b, floatErrorsMasked);
    case ArithmeticOperator::Modulo: {
      // MOD works on RoundToInt64 forms of both operands and fails when either gives no value.
      const auto dividend = RoundToInt64(*a);
      auto divisor = RoundToInt64(*b);
      if (!dividend || !divisor) return false;
      if (*divisor == 0) {
        if (!checkMode) return false;
        divisor = 1;
      }
      // A divisor of -1 always leaves remainder 0 and avoids the overflowing INT64_MIN % -1.
      // Otherwise C++ keeps the dividend's sign: 7 MOD 3 is 1, -7 MOD 3 is -1.
      const int64_t remainder = *divisor == -1 ? 0 : *dividend % *divisor;
      left = Value::Number(static_cast<double>(remainder));
      return true;
    }
  }
  return false;
}

std::optional<int64_t> LogicalOperand(const Value& value) {
  const auto number = ToDouble(value);
  if (!number) return std::nullopt;
  return TruncateToInt64(*number);
}

bool ApplyLogical(LogicalOperator op, Value& left, const Value& right) {
  const auto a = LogicalOperand(left);
  const auto b = LogicalOperand(right);
  if (!a || !b) return false;
  int64_t result = 0;
  switch (op) {
    // Bitwise on the integers: 6 AND 3 is 2, 6 OR 3 is 7, 6 XOR 3 is 5, and -1 AND 5 is 5.
    case LogicalOperator::And: result = *a & *b; break;
    case LogicalOperator::Or: result = *a | *b; break;
    case LogicalOperator::Xor: result = *a ^ *b; break;
  }
  left = Value::Number(static_cast<double>(result));
  return true;
}

bool ApplyNegate(Value& value) {
  // NULL is left as it stands and counts as success.
  if (value.IsNull()) return true;
  const auto number = ToDouble(value);
  if (!number) return false;
  // Zero is written as +0.0, so negation never produces -0.
  value = Value::Number(*number == 0 ? 0.0 : -*number);
  return true;
}

bool ApplyNot(Value& value) {
  // IsZero gives no value for a value that cannot be judged; NOT then fails.
  const auto zero = IsZero(value);
  if (!zero) return false;
  value = Value::Boolean(*zero);
  return true;
}

// ---- Comparison ----------------------------------------------------------------------

namespace {

// An EMPTY written as the word, or compared with EMPTY, becomes the marker. The word EMPTY against
// "" is then unequal, while a variable holding EMPTY against "" becomes "" and is equal.
Value PrepareForCompare(const Value& v, bool writtenAsEmpty, const Value& other) {
  if (v.IsEmpty()) {
    if (writtenAsEmpty || other.IsEmpty()) return Value::String(kEmptyMarker);
    return ValueReadsAsNumber(other) ? Value::Number(0) : Value::String(std::u16string());
  }
  // Objects compare by Identity(); a null pointer becomes the NOTHING marker.
  if (v.IsObjectKind()) {
    const ComObject* object = v.ObjectPointer();
    if (!object) return Value::String(kNothingMarker);
    return Value::Number(static_cast<double>(object->Identity()));
  }
  if (v.IsNull()) return Value::String(kNullMarker);
  if (v.IsError()) return Value::String(std::u16string(u"ERROR"));
  // A numeric ANSI text compares as a number unless the other side is a Unicode string.
  if (v.IsAnsiString() && !other.IsUnicodeString() && ReadsAsNumber(v.StringText()))
    return Value::Number(TextToNumber(v.StringText()));
  return v;
}

bool Holds(CompareOperator op, int order) {
  switch (op) {
    case CompareOperator::Greater: return order > 0;
    case CompareOperator::Less: return order < 0;
    case CompareOperator::Equal: return order == 0;
    case CompareOperator::GreaterEqual: return order >= 0;
    case CompareOperator::LessEqual: return order <= 0;
    case CompareOperator::NotEqual: return order != 0;
  }
  return false;
}

std::optional<int> CompareNumbers(const Value& a, const Value& b) {
  // Two integer kinds other than kUI8 compare exactly as int64; kUI8 goes through doubles.
  if (a.IsIntegerKind() && b.IsIntegerKind() && a.Type() != vt::kUI8 && b.Type() != vt::kUI8) {
    const int64_t x = a.IntegerValue();
    const int64_t y = b.IntegerValue();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const auto x = ToDouble(a);
  const auto y = ToDouble(b);
  if (!x || !y) return std::nullopt;
  // A NaN on either side makes the comparison fail instead of ordering.
  if (std::isnan(*x) || std::isnan(*y)) return std::nullopt;
  return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

}  // namespace

std::optional<bool> CompareValues(CompareOperator op, const Value& left, bool leftWrittenAsEmpty,
                                  const Value& right, bool rightWrittenAsEmpty,
                                  const ScriptOptions& options) {
  // Two doubles compare directly; NaN fails here too.
  if (left.IsDouble() && right.IsDouble()) {
    const double x = left.DoubleValue();
    const double y = right.DoubleValue();
    if (std::isnan(x) || std::isnan(y)) return std::nullopt;
    return Holds(op, x < y ? -1 : (x > y ? 1 : 0));
  }
  const Value a = PrepareForCompare(left, leftWrittenAsEmpty, right);
  const Value b = PrepareForCompare(right, rightWrittenAsEmpty, left);
  if (a.IsString() && b.IsString()) {
    // Texts that need neither upper-casing nor escape expansion compare as
    // they stand.
    const std::u16string& x = a.StringText();
    const std::u16string& y = b.StringText();
    const auto freeOfEscapes = [](const Value& v) {
      return v.StringKnownFreeOfEscapes() || v.StringText().find(u"<#") == std::u16string::npos;
    };
    // Texts known to hold no "<#" compare as they stand.
    if (freeOfEscapes(a) && freeOfEscapes(b)) {
      int order;
      // With sameStr, an empty side is compared by code units, otherwise by locale.
      if (!options.sameStr) order = CompareTextsUpper(x, y);  // the upper-case forms, unit by unit
      else order = (x.empty() || y.empty()) ? CompareTextsOrdinal(x, y) : CompareTextsLocale(x, y);
      return Holds(op, order);
    }
  }
  // Any other case with a string compares both text forms (5 against "abc" becomes "5" against
  // "ABC"), upper-cased unless sameStr. Escapes are expanded first, so "<#TAB>" equals a text
  // holding a tab.
  if (a.IsString() || b.IsString()) {
    auto x = ToText(a);
    auto y = ToText(b);
    if (!x || !y) return std::nullopt;
    if (!options.sameStr) {
      UpperCaseInPlace(*x);
      UpperCaseInPlace(*y);
    }
    ExpandEscapesInPlace(*x, options.specialChar);
    ExpandEscapesInPlace(*y, options.specialChar);
    const int order = (x->empty() || y->empty()) ? CompareTextsOrdinal(*x, *y) : CompareTextsLocale(*x, *y);
    return Holds(op, order);
  }
  // Neither side is a string: numeric comparison, failing when either has no number form.
  const auto order = CompareNumbers(a, b);
  if (!order) return std::nullopt;
  return Holds(op, *order);
}

}  // namespace orba::lang
