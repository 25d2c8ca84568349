/*
 * Implements STRCONV's mappings over UTF-16 text: lower and upper case, hiragana and katakana, and
 * half-width and full-width forms. Widening works character by character and joins a half-width
 * kana with a following voiced or semi-voiced mark into one full-width character. Narrowing looks
 * characters up in a 65536-entry table, built on first use, that splits such characters back into
 * base and mark. Lower case uses a second table, also built on first use, that inverts UpperChar.
 * MapString checks the flag set and applies the chosen mappings in a fixed order.
 */
#include "engine/builtins/text/text_convert.h"

#include <array>
#include <memory>

#include "engine/common/string_helpers.h"
#include "engine/lang/data/text_compare.h"

namespace orba::builtins::text {

namespace {

// Half-width katakana U+FF61 ... U+FF9F and their full-width forms.
constexpr char16_t kHalfKanaToFull[] = {
    u'\u3002', u'\u300C', u'\u300D', u'\u3001', u'\u30FB', u'\u30F2', u'\u30A1', u'\u30A3',  // FF61-FF68
    u'\u30A5', u'\u30A7', u'\u30A9', u'\u30E3', u'\u30E5', u'\u30E7', u'\u30C3', u'\u30FC',  // FF69-FF70
    u'\u30A2', u'\u30A4', u'\u30A6', u'\u30A8', u'\u30AA', u'\u30AB', u'\u30AD', u'\u30AF',  // FF71-FF78
    u'\u30B1', u'\u30B3', u'\u30B5', u'\u30B7', u'\u30B9', u'\u30BB', u'\u30BD', u'\u30BF',  // FF79-FF80
    u'\u30C1', u'\u30C4', u'\u30C6', u'\u30C8', u'\u30CA', u'\u30CB', u'\u30CC', u'\u30CD',  // FF81-FF88
    u'\u30CE', u'\u30CF', u'\u30D2', u'\u30D5', u'\u30D8', u'\u30DB', u'\u30DE', u'\u30DF',  // FF89-FF90
    u'\u30E0', u'\u30E1', u'\u30E2', u'\u30E4', u'\u30E6', u'\u30E8', u'\u30E9', u'\u30EA',  // FF91-FF98
    u'\u30EB', u'\u30EC', u'\u30ED', u'\u30EF', u'\u30F3', u'\u309B', u'\u309C',            // FF99-FF9F
};
constexpr char16_t kHalfKanaFirst = 0xFF61;
constexpr char16_t kHalfKanaLast = 0xFF9F;
// Both half-width marks lie inside the half-width kana range, as its last two entries.
constexpr char16_t kHalfVoicedMark = 0xFF9E;
constexpr char16_t kHalfSemiVoicedMark = 0xFF9F;

// Symbols outside the ASCII block with a full-width form.
struct WidthPair {
  char16_t narrow;
  char16_t wide;
};
constexpr WidthPair kSymbolPairs[] = {
    {u'\u0020', u'\u3000'}, {u'\u00A2', u'\uFFE0'}, {u'\u00A3', u'\uFFE1'}, {u'\u00AC', u'\uFFE2'},
    {u'\u00AF', u'\uFFE3'}, {u'\u00A6', u'\uFFE4'}, {u'\u00A5', u'\uFFE5'}, {u'\u20A9', u'\uFFE6'},
};

// The voiced (+1) and semi-voiced (+2) forms of a full-width katakana, or 0.
char16_t Voiced(char16_t kana) {
  // Kana from U+30AB to U+30C2 at an even distance, and U+30C4, U+30C6 and U+30C8, have their
  // voiced form one code above; U+30AB gives U+30AC.
  if ((kana >= 0x30AB && kana <= 0x30C2 && (kana - 0x30AB) % 2 == 0) || kana == 0x30C4 || kana == 0x30C6 ||
      kana == 0x30C8)
    return static_cast<char16_t>(kana + 1);
  // U+30CF to U+30DB are three apart, with the voiced form at +1 and the semi-voiced form at +2,
  // so U+30CF gives U+30D0 and U+30D1.
  if (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0) return static_cast<char16_t>(kana + 1);
  switch (kana) {
    case 0x30A6: return 0x30F4;  // ウ -> ヴ
    case 0x30EF: return 0x30F7;  // ワ -> ヷ
    case 0x30F2: return 0x30FA;  // ヲ -> ヺ
    default: return 0;
  }
}
char16_t SemiVoiced(char16_t kana) {
  if (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0) return static_cast<char16_t>(kana + 2);
  return 0;
}

// For narrowing: every full-width character that has a half-width form,
// as the half-width base and the mark that follows it (0 for none).
struct HalfForm {
  char16_t base = 0;
  char16_t mark = 0;
};

const std::array<HalfForm, 0x10000>& HalfForms() {
  // The table is held on the heap by a function-local static, so it is built once, on the first
  // call.
  static const std::unique_ptr<std::array<HalfForm, 0x10000>> table = [] {
    auto t = std::make_unique<std::array<HalfForm, 0x10000>>();
    // Full-width ASCII sits 0xFEE0 above its ASCII form, so U+FF01 maps back to '!' (U+0021).
    for (char16_t c = 0x21; c <= 0x7E; ++c) (*t)[static_cast<char16_t>(c + 0xFEE0)] = {c, 0};
    for (const WidthPair& pair : kSymbolPairs) (*t)[pair.wide] = {pair.narrow, 0};
    for (char16_t half = kHalfKanaFirst; half <= kHalfKanaLast; ++half) {
      const char16_t full = kHalfKanaToFull[half - kHalfKanaFirst];
      (*t)[full] = {half, 0};
      // A half-width kana whose full form has a voiced form also fills that form's entry. For
      // example, U+30AC maps to U+FF76 followed by the mark U+FF9E.
      if (const char16_t voiced = Voiced(full)) (*t)[voiced] = {half, kHalfVoicedMark};
      if (const char16_t semi = SemiVoiced(full)) (*t)[semi] = {half, kHalfSemiVoicedMark};
    }
    // The combining marks become the half-width marks too.
    (*t)[0x3099] = {kHalfVoicedMark, 0};
    (*t)[0x309A] = {kHalfSemiVoicedMark, 0};
    return t;
  }();
  return *table;
}

// Lower case: the inverse of the language's upper-case mapping. Where
// several characters share an upper-case form, the ordinary letter wins
// over the dotless i, the long s and the final sigma.
const std::array<char16_t, 0x10000>& LowerForms() {
  static const std::unique_ptr<std::array<char16_t, 0x10000>> table = [] {
    auto t = std::make_unique<std::array<char16_t, 0x10000>>();
    // Every unit starts as its own lower form, so characters without a case pair pass through
    // unchanged.
    for (size_t c = 0; c < t->size(); ++c) (*t)[c] = static_cast<char16_t>(c);
    for (size_t c = 0; c < t->size(); ++c) {
      const auto lower = static_cast<char16_t>(c);
      if (lower == 0x0131 || lower == 0x017F || lower == 0x03C2) continue;
      // Surrogate units are skipped, so they never receive a case mapping.
      if (lower >= 0xD800 && lower <= 0xDFFF) continue;
      const char16_t upper = UpperChar(lower);
      // An upper form already reassigned is left alone. Because the loop runs in rising code
      // order, the lowest-coded character mapping to each upper form is the one kept.
      if (upper != lower && (*t)[upper] == upper) (*t)[upper] = lower;
    }
    (*t)[0x0130] = u'i';  // capital I with dot above
    return t;
  }();
  return *table;
}

}  // namespace

std::u16string ToFullWidth(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Printable ASCII from '!' to '~' moves up by 0xFEE0. The space is widened through
    // kSymbolPairs to U+3000 instead.
    if (c >= 0x21 && c <= 0x7E) {
      out.push_back(static_cast<char16_t>(c + 0xFEE0));
    } else if (c >= kHalfKanaFirst && c <= kHalfKanaLast) {
      const char16_t full = kHalfKanaToFull[c - kHalfKanaFirst];
      const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
      char16_t combined = 0;
      // A following half-width mark is absorbed only when the kana has that combined form.
      // Otherwise the mark stays and is widened on its own, to U+309B or U+309C.
      if (next == kHalfVoicedMark) combined = Voiced(full);
      else if (next == kHalfSemiVoicedMark) combined = SemiVoiced(full);
      if (combined) {
        out.push_back(combined);
        ++i;
      } else {
        out.push_back(full);
      }
    } else {
      char16_t mapped = c;
      for (const WidthPair& pair : kSymbolPairs)
        if (pair.narrow == c) mapped = pair.wide;
      out.push_back(mapped);
    }
  }
  return out;
}

std::u16string ToHalfWidth(std::u16string_view text) {
  const auto& forms = HalfForms();
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    const HalfForm& form = forms[c];
    // Characters with no entry (base 0) pass through unchanged. A voiced full-width kana becomes
    // two units, so the result can be longer than the input.
    if (!form.base) {
      out.push_back(c);
      continue;
    }
    out.push_back(form.base);
    if (form.mark) out.push_back(form.mark);
  }
  return out;
}

std::u16string ToHiragana(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    // Katakana U+30A1 to U+30F6, and the marks U+30FD and U+30FE, sit 0x60 above their hiragana;
    // U+30A2 becomes U+3042.
    if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE) c = static_cast<char16_t>(c - 0x60);
  }
  return out;
}

std::u16string ToKatakana(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E) c = static_cast<char16_t>(c + 0x60);
  }
  return out;
}

std::u16string ToLowerCase(std::u16string_view text) {
  const auto& lower = LowerForms();
  std::u16string out(text);
  for (char16_t& c : out) c = lower[c];
  return out;
}

std::u16string ToUpperCase(std::u16string_view text) { return UpperCase(text); }

std::optional<std::u16string> MapString(std::u16string_view text, unsigned flags) {
  constexpr unsigned kKnown =
      kMapLowerCase | kMapUpperCase | kMapHiragana | kMapKatakana | kMapHalfWidth | kMapFullWidth;
  const auto both = [flags](unsigned a, unsigned b) { return (flags & a) && (flags & b); };
  // Zero flags, any unknown bit, or a contradictory pair (lower with upper, hiragana with
  // katakana, half with full width) gives no text.
  if (flags == 0 || (flags & ~kKnown) || both(kMapLowerCase, kMapUpperCase) || both(kMapHiragana, kMapKatakana) ||
      both(kMapHalfWidth, kMapFullWidth))
    return std::nullopt;
  std::u16string out(text);
  // Widening runs before the kana mappings and narrowing after them. So half-width kana reach
  // hiragana by way of their full-width forms, and katakana made from hiragana can still be
  // narrowed. Case mapping comes last.
  if (flags & kMapFullWidth) out = ToFullWidth(out);
  if (flags & kMapHiragana) out = ToHiragana(out);
  if (flags & kMapKatakana) out = ToKatakana(out);
  if (flags & kMapHalfWidth) out = ToHalfWidth(out);
  if (flags & kMapLowerCase) out = ToLowerCase(out);
  if (flags & kMapUpperCase) out = ToUpperCase(out);
  return out;
}

}  // namespace orba::builtins::text
