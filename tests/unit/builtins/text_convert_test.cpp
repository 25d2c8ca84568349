// STRCONV's mappings: every katakana in both widths, hiragana, case.
#include "engine/builtins/text/text_convert.h"

#include <gtest/gtest.h>

namespace orba::builtins::text {
namespace {

// The half-width katakana row and the full-width text it stands for.
constexpr std::u16string_view kHalfKana =
    u"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ";
// Same length and order as kHalfKana, so each character maps to the one at its position, with the
// punctuation first.
constexpr std::u16string_view kFullKana =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";

TEST(MapString, EveryHalfWidthKatakanaHasItsFullWidthForm) {
  EXPECT_EQ(MapString(kHalfKana, kMapFullWidth), std::u16string(kFullKana));
  EXPECT_EQ(MapString(kFullKana, kMapHalfWidth), std::u16string(kHalfKana));
}

// A half-width letter followed by ﾞ or ﾟ becomes one full-width letter, and converting to half
// width splits it back into two characters. ｳ, ﾜ and ｦ take ﾞ too.
TEST(MapString, VoicedMarksComposeAndDecompose) {
  const std::u16string_view voicedHalf = u"ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟｳﾞﾜﾞｦﾞ";
  const std::u16string_view voicedFull = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポヴヷヺ";
  EXPECT_EQ(MapString(voicedHalf, kMapFullWidth), std::u16string(voicedFull));
  EXPECT_EQ(MapString(voicedFull, kMapHalfWidth), std::u16string(voicedHalf));
  // A mark after a letter that takes none stays a mark of its own.
  EXPECT_EQ(MapString(u"ｱﾞﾏﾟﾞ", kMapFullWidth), u"ア゛マ゜゛");
  // Only one mark joins a letter; after パ the second mark stands alone.
  EXPECT_EQ(MapString(u"ﾊﾟﾞ", kMapFullWidth), u"パ゛");
  // Katakana without a half-width form stay full width.
  EXPECT_EQ(MapString(u"ヰヱヵヶヮヸ", kMapHalfWidth), u"ヰヱヵヶヮヸ");
}

// Printable ASCII from 0x21 to 0x7E sits 0xFEE0 below its full-width form, for example 'A' 0x41
// against 0xFF21. The blank lies outside the loop and maps to U+3000 instead.
TEST(MapString, AsciiAndSymbolsChangeWidth) {
  std::u16string ascii;
  std::u16string wide;
  for (char16_t c = 0x21; c <= 0x7E; ++c) {
    ascii.push_back(c);
    wide.push_back(static_cast<char16_t>(c + 0xFEE0));
  }
  EXPECT_EQ(MapString(ascii, kMapFullWidth), wide);
  EXPECT_EQ(MapString(wide, kMapHalfWidth), ascii);
  // The yen, cent, pound, not, macron and broken bar signs have full-width forms too, and the
  // three checked map back.
  EXPECT_EQ(MapString(u" ¥¢£¬¯¦", kMapFullWidth), u"\u3000￥￠￡￢￣￤");
  EXPECT_EQ(MapString(u"\u3000￥￠", kMapHalfWidth), u" ¥¢");
  // Hiragana, kanji and other characters keep their width.
  EXPECT_EQ(MapString(u"ひらがな漢字é", kMapHalfWidth), u"ひらがな漢字é");
  // The emoji, a surrogate pair, passes through whole.
  EXPECT_EQ(MapString(u"漢字é\U0001F600", kMapFullWidth), u"漢字é\U0001F600");
}

// Hiragana from 0x3041 to 0x3096 sit 0x60 below their katakana, for example ぁ 0x3041 against ァ
// 0x30A1. The iteration marks are added by hand, and ー stays the same in both directions.
TEST(MapString, HiraganaAndKatakana) {
  std::u16string hiragana;
  std::u16string katakana;
  for (char16_t c = 0x3041; c <= 0x3096; ++c) {
    hiragana.push_back(c);
    katakana.push_back(static_cast<char16_t>(c + 0x60));
  }
  hiragana += u"ゝゞー";
  katakana += u"ヽヾー";
  EXPECT_EQ(MapString(katakana, kMapHiragana), hiragana);
  EXPECT_EQ(MapString(hiragana, kMapKatakana), katakana);
  EXPECT_EQ(MapString(u"ヷヸヹヺ", kMapHiragana), u"ヷヸヹヺ");  // no hiragana forms
}

// The order depends on direction. Toward full width, the width step runs before the hiragana step,
// since ｶ has no hiragana form. Toward half width, the katakana step runs first, since hiragana
// have no half-width form, as the plain kMapHalfWidth line shows.
TEST(MapString, StepsCombineInOrder) {
  EXPECT_EQ(MapString(u"ｶﾞｯｺｳ", kMapFullWidth | kMapHiragana), u"がっこう");
  EXPECT_EQ(MapString(u"がっこう", kMapKatakana | kMapHalfWidth), u"ｶﾞｯｺｳ");
  EXPECT_EQ(MapString(u"がっこう", kMapHalfWidth), u"がっこう");
  EXPECT_EQ(MapString(u"abc", kMapFullWidth | kMapUpperCase), u"ＡＢＣ");
  EXPECT_EQ(MapString(u"ＡＢＣ", kMapHalfWidth | kMapLowerCase), u"abc");
}

TEST(MapString, LetterCase) {
  EXPECT_EQ(MapString(u"Hello Wörld ÿ", kMapUpperCase), u"HELLO WÖRLD Ÿ");
  EXPECT_EQ(MapString(u"ÀÉÎ ΣΑΣ ПРИВЕТ ＡＢＣ İI", kMapLowerCase), u"àéî σασ привет ａｂｃ ii");
  EXPECT_EQ(MapString(u"ß", kMapUpperCase), u"ß");  // no single-letter upper case
  EXPECT_EQ(MapString(u"ς", kMapUpperCase), u"Σ");
}

// No flags, the value 1, opposite pairs and an unknown high bit all give no result. Empty input
// with valid flags gives empty text, not a failure.
TEST(MapString, InvalidFlagsAreRefused) {
  EXPECT_FALSE(MapString(u"abc", 0));
  EXPECT_FALSE(MapString(u"abc", 1));
  EXPECT_FALSE(MapString(u"abc", kMapLowerCase | kMapUpperCase));
  EXPECT_FALSE(MapString(u"abc", kMapHiragana | kMapKatakana));
  EXPECT_FALSE(MapString(u"abc", kMapHalfWidth | kMapFullWidth));
  EXPECT_FALSE(MapString(u"abc", kMapUpperCase | 0x80000000u));
  EXPECT_EQ(MapString(u"", kMapUpperCase), u"");
}

}  // namespace
}  // namespace orba::builtins::text
