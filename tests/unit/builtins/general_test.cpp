// The constant table, the special variables, ROUND's rounding and the
// floating-point control word, GETTIME's dates, EVAL's text preparation, and
// SLEEP ending at a stop request.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/builtins/builtin_errors.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/constants.h"
#include "engine/builtins/families.h"
#include "engine/builtins/general_functions.h"
#include "engine/builtins/math_functions.h"
#include "engine/builtins/special_variables.h"
#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/value.h"
#include "engine/platform/platform.h"

namespace orba::builtins {
namespace {

// Besides 577 distinct upper-case names, every value must be whole except GET_ORBA_VER's. The
// prefix counts fix how many key codes, masks, numbered selections and sensors the table holds.
TEST(Constants, TheTableHoldsEveryNameOnce) {
  const std::vector<NamedConstant>& all = AllConstants();
  EXPECT_EQ(all.size(), 577u);
  std::set<std::u16string> names;
  int keyCodes = 0, masks = 0, selections = 0, sensors = 0;
  for (const NamedConstant& c : all) {
    EXPECT_TRUE(names.insert(c.name).second) << Utf16ToUtf8(c.name);
    EXPECT_EQ(UpperCase(c.name), c.name);
    if (c.name != u"GET_ORBA_VER") {
      EXPECT_EQ(c.value, std::trunc(c.value)) << Utf16ToUtf8(c.name);
    }
    keyCodes += c.name.rfind(u"VK_", 0) == 0;
    masks += c.name.rfind(u"IMG_MSK_", 0) == 0;
    // Only SLCT_ names whose sixth character is a digit count. The prefix test comes first, so
    // name[5] is read only for names of at least five characters; for exactly five it reads the
    // string's terminating null, which is not a digit.
    selections += c.name.rfind(u"SLCT_", 0) == 0 && c.name[5] >= u'0' && c.name[5] <= u'9';
    sensors += c.name.rfind(u"SNSR_", 0) == 0;
  }
  EXPECT_EQ(keyCodes, 180);
  EXPECT_EQ(masks, 30);
  EXPECT_EQ(selections, 31);
  EXPECT_EQ(sensors, 47);
}

// Lookup ignores case, and two names may share one value. Names outside the table, and the empty
// name, give no value.
TEST(Constants, FoundInAnyCase) {
  EXPECT_EQ(FindConstant(u"VK_ENTER"), 13);
  EXPECT_EQ(FindConstant(u"vk_enter"), 13);
  EXPECT_EQ(FindConstant(u"Get_Orba_Ver"), 5.302);
  EXPECT_EQ(FindConstant(u"img_msk_bgr6"), 4144959);
  EXPECT_EQ(FindConstant(u"F_INSERT"), FindConstant(u"F_LINECOUNT"));
  EXPECT_FALSE(FindConstant(u"VK_LWIN"));
  EXPECT_FALSE(FindConstant(u"VK_LCONTROL"));
  EXPECT_FALSE(FindConstant(u"CLICKS"));
  EXPECT_FALSE(FindConstant(u""));
}

// "click" is known and reads 0, and near-miss names give the kNotNumericName sentinel. The five
// mouse and screen names are known on every platform but read 0 off Windows.
TEST(SpecialVariables, NumericNames) {
  EXPECT_EQ(LookupNumericSpecial(u"click"), 0);
  EXPECT_EQ(LookupNumericSpecial(u"G_MOUSE_Z"), lang::kNotNumericName);
  EXPECT_EQ(LookupNumericSpecial(u"G_MOUSE_XY"), lang::kNotNumericName);
  EXPECT_EQ(LookupNumericSpecial(u"G_SCREEN_X"), lang::kNotNumericName);
  EXPECT_EQ(LookupNumericSpecial(u"G_"), lang::kNotNumericName);
  EXPECT_EQ(LookupNumericSpecial(u"NOTHING_HERE"), lang::kNotNumericName);
  for (const char16_t* name : {u"G_MOUSE_X", u"G_MOUSE_Y", u"G_SCREEN_W", u"G_SCREEN_H", u"G_SCREEN_C"}) {
    const double value = LookupNumericSpecial(name);
    EXPECT_NE(value, lang::kNotNumericName);
#ifndef _WIN32
    EXPECT_EQ(value, 0) << "no screen on this platform";
#endif
  }
#ifdef _WIN32
  EXPECT_GT(LookupNumericSpecial(u"G_SCREEN_W"), 0);
  EXPECT_GT(LookupNumericSpecial(u"G_SCREEN_C"), 0);
#endif
}

// The balloon name is an alias of the FUKIDASI one and yields the same marker text. Unknown GET_
// names, and names outside this lookup, give empty text.
TEST(SpecialVariables, TextNames) {
  EXPECT_EQ(LookupTextSpecial(u"GET_BALLOON_WIN", nullptr), u"__GET_FUKIDASI_WIN__");
  EXPECT_EQ(LookupTextSpecial(u"GET_FUKIDASI_WIN", nullptr), u"__GET_FUKIDASI_WIN__");
  EXPECT_EQ(LookupTextSpecial(u"GET_FORM_WIN2", nullptr), u"__GET_FORM_WIN2__");
  EXPECT_EQ(LookupTextSpecial(u"EMPTYPARAM", nullptr), u"__EMPTYPARAM__");
  EXPECT_EQ(LookupTextSpecial(u"GET_NO_SUCH", nullptr), u"");
  EXPECT_EQ(LookupTextSpecial(u"ACTIVE_WIN", nullptr), u"");
  EXPECT_EQ(LookupTextSpecial(u"GET_ORBA_NAME", nullptr), u"");
  EXPECT_EQ(LookupTextSpecial(u"GET_CUR_DIR", nullptr), platform::CurrentDirectory());
  const std::u16string programFolder = LookupTextSpecial(u"GET_ORBA_DIR", nullptr);
  ASSERT_FALSE(programFolder.empty());
  // The program folder has no trailing separator and starts the program path; rfind with position
  // 0 is a starts-with test.
  EXPECT_NE(programFolder.back(), platform::PathSeparator());
  EXPECT_EQ(platform::ProgramPath().rfind(programFolder, 0), 0u);
  EXPECT_EQ(LookupTextSpecial(u"GET_APPDATA_DIR", nullptr), platform::AppDataFolder());
#ifdef _WIN32
  const std::u16string windows = LookupTextSpecial(u"GET_WIN_DIR", nullptr);
  ASSERT_FALSE(windows.empty());
  EXPECT_NE(windows.back(), u'\\');
  // The system folder lies inside the Windows folder.
  EXPECT_EQ(LookupTextSpecial(u"GET_SYS_DIR", nullptr).rfind(windows, 0), 0u);
#else
  EXPECT_EQ(LookupTextSpecial(u"GET_WIN_DIR", nullptr), u"") << "no Windows folder here";
#endif
}

// Ties go to the even neighbour (2.5 to 2, 3.5 to 4, 0.125 to 0.12). Negative digits keep that
// many decimals, and positive ones round to tens, hundreds and so on (1250 at 2 gives 1200, 1350
// gives 1400). A value far too large for the asked decimals is returned as it is, and 123 at 20
// digits gives 0.
TEST(MathBuiltins, RoundGoesToTheEvenNeighbour) {
  const struct {
    double x;
    int digits;
    double expected;
  } cases[] = {
      {2.5, 0, 2},       {3.5, 0, 4},     {-2.5, 0, -2},     {-3.5, 0, -4},    {0.5, 0, 0},
      {2.4999, 0, 2},    {2.5001, 0, 3},  {0.125, -2, 0.12}, {0.375, -2, 0.38}, {1250, 2, 1200},
      {1350, 2, 1400},   {-1250, 2, -1200}, {12345.678, -1, 12345.7},
      {1e300, -20, 1e300}, {123, 20, 0}, {4503599627370497.0, 0, 4503599627370497.0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundToDigits(c.x, c.digits), c.expected) << c.x << " " << c.digits;
  // A NaN passes through as NaN.
  EXPECT_TRUE(std::isnan(RoundToDigits(std::nan(""), 0)));
}

// Check's second argument says whether the operands were finite, and its third picks the message
// for an infinity: set, it counts as division by zero; clear, as overflow. With 0x037F nothing
// raises. With 0x133A an infinite result passes, though OverflowAndInvalidMasked stays false. With
// 0, both a NaN and an infinity raise.
TEST(MathBuiltins, TheControlWordDecidesWhatRaises) {
  FloatControl control;
  EXPECT_EQ(control.Word(), 0x1332);  // invalid, zero divide and overflow unmasked
  EXPECT_FALSE(control.OverflowAndInvalidMasked());
  control.Set(0x037F);  // everything masked
  EXPECT_TRUE(control.OverflowAndInvalidMasked());
  EXPECT_NO_THROW(control.Check(std::nan(""), true, false));
  EXPECT_NO_THROW(control.Check(INFINITY, true, true));
  control.Set(0x133A);  // overflow masked, invalid not
  EXPECT_FALSE(control.OverflowAndInvalidMasked());
  EXPECT_NO_THROW(control.Check(INFINITY, true, false));
  control.Set(0);
  EXPECT_THROW(control.Check(std::nan(""), true, false), BuiltinException);
  try {
    control.Check(-INFINITY, true, true);
    ADD_FAILURE();
  } catch (const BuiltinException& e) {
    EXPECT_EQ(e.message, kFloatDivisionByZero);
  }
  try {
    control.Check(INFINITY, true, false);
    ADD_FAILURE();
  } catch (const BuiltinException& e) {
    EXPECT_EQ(e.message, kFloatOverflow);
  }
  // Finite results and operands that were not finite already never raise.
  EXPECT_NO_THROW(control.Check(1.5, true, false));
  EXPECT_NO_THROW(control.Check(INFINITY, false, false));
  // After another word, Set(0) makes Word() report kStartWord rather than 0.
  control.Set(0x037F);
  control.Set(0);
  EXPECT_EQ(control.Word(), FloatControl::kStartWord);
}

// Dates are read by position: a four-digit year and a two-digit month and day, with a slash, dash,
// space or nothing between them, then an optional hour, minute and second. Text after the seconds
// is ignored. Impossible dates are rejected: 29 February passes in 2024 but not in 2023 or 1900.
// Year 0000, month 0 or 13, hour 24 and minute 60 all give no date.
TEST(GetTimeDates, DateTextsByPosition) {
  const double jan2 = EncodeOleDate(2000, 1, 2, 0, 0, 0, 0);
  const struct {
    const char16_t* text;
    std::optional<double> date;
  } cases[] = {
      {u"2000/01/02", jan2},
      {u"2000-01-02", jan2},
      {u"20000102", jan2},
      {u" 2000 01 02 ", jan2},
      {u"2000/01/02 03", EncodeOleDate(2000, 1, 2, 3, 0, 0, 0)},
      {u"2000/01/02 03:04:05", EncodeOleDate(2000, 1, 2, 3, 4, 5, 0)},
      {u"2000/01/02 03:04:05.999", EncodeOleDate(2000, 1, 2, 3, 4, 5, 0)},  // the rest is not read
      {u"2024/02/29", EncodeOleDate(2024, 2, 29, 0, 0, 0, 0)},
      {u"2023/02/29", std::nullopt},
      {u"1900/02/29", std::nullopt},
      {u"2000/13/01", std::nullopt},
      {u"2000/00/01", std::nullopt},
      {u"2000/1/2", std::nullopt},
      {u"0000/01/01", std::nullopt},
      {u"abcd/01/01", std::nullopt},
      {u"2000/01/02 24:00", std::nullopt},
      {u"2000/01/02 23:60", std::nullopt},
      {u"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseGetTimeDate(c.text), c.date) << Utf16ToUtf8(c.text);
}

// Counts whole seconds from the midnight that starts 2000-01-01, negative before it. One day is
// 86400, 01:02:03 is 3723 with the 999 milliseconds dropped, and noon on 1999-12-31 is -43200.
TEST(GetTimeDates, SecondsCountFrom2000) {
  EXPECT_EQ(SecondsSince2000(EncodeOleDate(2000, 1, 1, 0, 0, 0, 0)), 0);
  EXPECT_EQ(SecondsSince2000(EncodeOleDate(2000, 1, 2, 0, 0, 0, 0)), 86400);
  EXPECT_EQ(SecondsSince2000(EncodeOleDate(2000, 1, 1, 1, 2, 3, 999)), 3723) << "milliseconds do not count";
  EXPECT_EQ(SecondsSince2000(EncodeOleDate(1999, 12, 31, 12, 0, 0, 0)), -43200);
  EXPECT_EQ(SecondsSince2000(EncodeOleDate(2038, 1, 19, 3, 14, 8, 0)), 1200798848);
  // The encoding agrees with the decoding the G_TIME_ names use.
  const lang::DateParts p = lang::DecodeOleDate(EncodeOleDate(2024, 2, 29, 13, 45, 30, 250));
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.month, 2);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.minute, 45);
  EXPECT_EQ(p.second, 30);
  EXPECT_EQ(p.millisecond, 250);
  EXPECT_EQ(p.dayOfWeek, 4);
}

// Names outside string literals are upper-cased and the text is trimmed. A call directly followed
// by a dot has its parentheses turned into brackets (f(1).name becomes F[1].name), while G(1), not
// followed by a dot, keeps them. Member names after a dot keep their case, parentheses inside a
// literal are untouched, and quotes inside a literal become the <#_DBL> marker.
TEST(EvalText, PreparedAsAStatement) {
  const struct {
    const char16_t* text;
    const char16_t* prepared;
  } cases[] = {
      {u"a + b", u"A + B"},
      {u"f(1).name", u"F[1].name"},
      {u"f(g(1)).x(2).y", u"F[G(1)].x[2].y"},
      {u"f(\"a).b\")", u"F(\"a).b\")"},
      {u"\"say \"hi\"\"", u"\"say <#_DBL>hi<#_DBL>\""},
      {u"\"plain\"", u"\"plain\""},
      {u"  x := \"abc\"  ", u"X := \"abc\""},
      {u"obj.Member", u"OBJ.Member"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrepareEvalText(c.text), c.prepared) << Utf16ToUtf8(c.text);
}

// Keeps printed lines and discards errors, for tests that check only the output.
class QuietHost : public lang::EngineHost {
 public:
  std::vector<std::u16string> printed;
  void PrintLine(const std::u16string& text) override { printed.push_back(text); }
  void ShowError(const std::u16string&) override {}
};

// The script runs on a second thread while this one asks it to stop after 300 ms. SLEEP(30) must
// then end with kStopped in under 3 seconds, and "after" is never printed.
TEST(Sleep, EndsAtAStopRequest) {
  SetMessagesInJapanese(false);
  QuietHost host;
  lang::TUScript engine(host);
  BuiltinRegistry registry;
  RegisterAllFamilies(registry);
  registry.AttachEngine(engine);
  const std::u16string path = platform::TempFolder() + platform::PathSeparator() + u"orba_sleep_stop.OBX";
  ASSERT_FALSE(WriteTextFile(path, {u"PRINT \"before\"", u"SLEEP(30)", u"PRINT \"after\""}, kEncodingUtf8));

  lang::RunResult result = lang::RunResult::kNotStarted;
  const auto start = std::chrono::steady_clock::now();
  // result is written by the runner thread and read only after join, which orders the two.
  std::thread runner([&] { result = engine.RunFile(path, {}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  engine.RequestStop();
  runner.join();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  platform::RemoveFile(path);

  EXPECT_EQ(result, lang::RunResult::kStopped);
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  EXPECT_EQ(host.printed, std::vector<std::u16string>{u"before"});
}

TEST(Sleep, WaitsAboutAsLongAsAsked) {
  SetMessagesInJapanese(false);
  QuietHost host;
  lang::TUScript engine(host);
  BuiltinRegistry registry;
  RegisterAllFamilies(registry);
  registry.AttachEngine(engine);
  const std::u16string path = platform::TempFolder() + platform::PathSeparator() + u"orba_sleep_time.OBX";
  // Each tuple holds the seconds text, which SLEEP receives as an expression, and the accepted
  // range in milliseconds. 1/20 asks for 50 ms and 0.35 for 350 ms, each with a lower bound a few
  // milliseconds below.
  for (const auto& [seconds, low, high] : {std::tuple{u"1/20", 45, 400}, std::tuple{u"0.35", 340, 1000}}) {
    ASSERT_FALSE(WriteTextFile(path, {u"X = SLEEP(" + std::u16string(seconds) + u")"}, kEncodingUtf8));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.RunFile(path, {}), lang::RunResult::kFinished);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, low) << Utf16ToUtf8(seconds);
    EXPECT_LT(ms, high) << Utf16ToUtf8(seconds);
  }
  platform::RemoveFile(path);
}

}  // namespace
}  // namespace orba::builtins
