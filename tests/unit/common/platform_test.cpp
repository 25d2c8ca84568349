// The platform services the common unit relies on, checked on each build:
// code pages and the message language (the Windows build under Wine), the
// message box and the message pump.
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/common/message_box.h"
#include "engine/common/pump.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "tests/unit/common/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace orba {
namespace {

#ifdef _WIN32
// The Japanese run of the Windows tests sets this (with LC_ALL=ja_JP.UTF-8
// for Wine); every other run expects an English system.
bool ExpectJapaneseSystem() {
  // Only the exact value 1 selects Japanese; unset or any other value expects English.
  const char* v = std::getenv("ORBA_EXPECT_JAPANESE");
  return v && std::string(v) == "1";
}
#endif

#ifdef _WIN32
TEST(CodePage, MatchesTheSystemLanguage) {
  EXPECT_EQ(platform::SystemLanguageIsJapanese(), ExpectJapaneseSystem());
  // Code page 932 on the Japanese system, 1252 otherwise.
  EXPECT_EQ(platform::AnsiCodePage(), ExpectJapaneseSystem() ? 932 : 1252);
}
#endif

// The conversions of the code page in force, whichever it is.
TEST(CodePage, ConvertsBothWaysAndReportsLoss) {
  std::string bytes;
  // Each branch checks a string the code page holds, its bytes and the way back, then a string it
  // cannot hold, for which Utf16ToAnsi returns false.
  if (platform::AnsiCodePage() == 932) {
    EXPECT_TRUE(platform::Utf16ToAnsi(u"日本ｱ", bytes));
    EXPECT_EQ(bytes, "\x93\xFA\x96\x7B\xB1");
    EXPECT_EQ(platform::AnsiToUtf16("\x93\xFA\x96\x7B\xB1"), u"日本ｱ");
    EXPECT_FALSE(platform::Utf16ToAnsi(u"é😀", bytes));
  } else {
    ASSERT_EQ(platform::AnsiCodePage(), 1252);
    EXPECT_TRUE(platform::Utf16ToAnsi(u"café €", bytes));
    EXPECT_EQ(bytes, "caf\xE9 \x80");
    EXPECT_EQ(platform::AnsiToUtf16("caf\xE9 \x80\x9F"), u"café €Ÿ");
    EXPECT_FALSE(platform::Utf16ToAnsi(u"日本", bytes));
    EXPECT_FALSE(platform::Utf16ToAnsi(u"a😀b", bytes));
    // The unmappable character in the middle still leaves the mappable ones at both ends in bytes,
    // so conversion goes on past a loss.
    EXPECT_EQ(bytes.front(), 'a');
    EXPECT_EQ(bytes.back(), 'b');
  }
  // Empty input converts with success and replaces the bytes left by the previous call.
  EXPECT_TRUE(platform::Utf16ToAnsi(u"", bytes));
  EXPECT_EQ(bytes, "");
}

TEST(CodePage, TextFilesUseTheCodePageInForce) {
  testing::TempFolder folder;
  const std::u16string path = folder / u"ansi.txt";
  // The text is chosen to fit the code page in force, so the file is written as ANSI.
  const std::u16string text = platform::AnsiCodePage() == 932 ? u"日本語のテキスト" : u"Ærø Café";
  // WriteTextFile and ReadTextFile return false when they succeed.
  ASSERT_FALSE(WriteTextFile(path, {text}, kEncodingAnsi));
  std::string expected;
  // The expected bytes come from the same converter, with the CRLF the writer adds after each
  // line.
  ASSERT_TRUE(platform::Utf16ToAnsi(text + u"\r\n", expected));
  EXPECT_EQ(testing::ReadBytes(path), expected);  // written as ANSI, not UTF-8
  TextLines lines;
  int encoding;
  ASSERT_FALSE(ReadTextFile(path, lines, encoding));
  EXPECT_EQ(encoding, kEncodingAnsi);
  EXPECT_EQ(lines, TextLines{text});
}

#ifndef _WIN32
// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
 public:
  // Records each variable, or its absence, in kNames order, so the destructor can restore or unset
  // it.
  ScopedEnvironment() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~ScopedEnvironment() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }
  // The arguments follow kNames order, and a null argument unsets the variable instead of setting
  // it empty.
  void Set(const char* all, const char* messages, const char* lang) {
    const char* values[] = {all, messages, lang};
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (values[i]) setenv(kNames[i], values[i], 1);
      else unsetenv(kNames[i]);
    }
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(CodePage, TheFirstSetLocaleVariableChoosesTheLanguage) {
  ScopedEnvironment environment;
  struct Case {
    const char *all, *messages, *lang;
    bool japanese;
  };
  // LC_ALL, then LC_MESSAGES, then LANG: the first one set and not empty decides, and the ja
  // locales give Japanese whatever their encoding suffix.
  const Case cases[] = {
      {"ja_JP.UTF-8", nullptr, nullptr, true},
      {nullptr, "ja_JP.eucJP", "en_US.UTF-8", true},
      {nullptr, nullptr, "ja", true},
      {"C", nullptr, "ja_JP.UTF-8", false},  // LC_ALL set: LANG is not looked at
      {"", "", "ja_JP.UTF-8", true},         // empty counts as unset
      {nullptr, nullptr, "en_GB.UTF-8", false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    environment.Set(c.all, c.messages, c.lang);
    EXPECT_EQ(platform::SystemLanguageIsJapanese(), c.japanese) << (c.all ? c.all : "-") << " "
                                                                << (c.lang ? c.lang : "-");
    // The code page follows the language: 932 when Japanese, 1252 otherwise.
    EXPECT_EQ(platform::AnsiCodePage(), c.japanese ? 932 : 1252);
  }
}

TEST(CodePage, JapaneseSystemsReadAndWriteShiftJis) {
  ScopedEnvironment environment;
  // LC_ALL alone switches this process to the Japanese code page for the test.
  environment.Set("ja_JP.UTF-8", nullptr, nullptr);
  testing::TempFolder folder;
  const std::u16string path = folder / u"sjis.txt";
  testing::WriteBytes(path, "\x93\xFA\x96\x7B\r\n\x83\x65\x83\x58\x83\x67");  // 日本 / テスト
  TextLines lines;
  int encoding;
  ASSERT_FALSE(ReadTextFile(path, lines, encoding));
  EXPECT_EQ(encoding, kEncodingAnsi);
  EXPECT_EQ(lines, (TextLines{u"日本", u"テスト"}));
  // One line outside code page 932 makes the whole result differ from the pure code-page bytes of
  // the next check, including the line that would fit.
  EXPECT_EQ(EncodeText({u"日本", u"é"}, kEncodingAnsi), "\xE6\x97\xA5\xE6\x9C\xAC\r\n\xC3\xA9\r\n");  // é: not in 932
  EXPECT_EQ(EncodeText({u"日本"}, kEncodingAnsi), "\x93\xFA\x96\x7B\r\n");
}

TEST(MessageBoxText, WithoutADialogTheDefaultButtonAnswers) {
  struct Case {
    unsigned style;
    int button;
  };
  // With no handler and no window, the text is printed to stderr with the caption in brackets and
  // the default button's answer is returned. A default past the last button falls back to the
  // first.
  const Case cases[] = {
      {kMbOk, kIdOk},
      {kMbOkCancel | kMbDefButton2, kIdCancel},
      {kMbYesNo, kIdYes},
      {kMbYesNo | kMbDefButton2 | kMbIconQuestion, kIdNo},
      {kMbYesNoCancel | kMbDefButton3, kIdCancel},
      {0x2 | kMbDefButton2, 4},   // abort/retry/ignore: retry
      {kMbYesNo | kMbDefButton3, kIdYes},  // no third button: the first
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxText(nullptr, u"Delete 日本?", c.style, u"ORBA"), c.button) << c.style;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ORBA] Delete \xE6\x97\xA5\xE6\x9C\xAC?\n");
  }
}
#endif

TEST(MessageBoxText, AHandlerTakesThePlaceOfTheDialog) {
  std::u16string seenText, seenCaption;
  unsigned seenStyle = 0;
  // The handler captures by reference and takes the dialog's place, so its return value becomes
  // the result.
  SetMessageBoxHandler([&](std::u16string_view text, std::u16string_view caption, unsigned style) {
    seenText = text;
    seenCaption = caption;
    seenStyle = style;
    return kIdNo;
  });
  EXPECT_EQ(MessageBoxText(nullptr, u"Save?", kMbYesNo, u"Kestrel"), kIdNo);
  // Cleared right after the call, so the handler cannot reach later tests.
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(seenText, u"Save?");
  EXPECT_EQ(seenCaption, u"Kestrel");
  EXPECT_EQ(seenStyle, kMbYesNo);
}

#ifdef _WIN32
// Counts each WM_APP + 1 message in the int whose address the test stores in the window's user
// data; other messages go to the default procedure.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 1) {
    ++*reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(PumpMessages, DispatchesTheThreadsPendingMessages) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"OrbaPumpTest";
  RegisterClassW(&windowClass);
  // HWND_MESSAGE makes a message-only window, which is never shown.
  HWND window = CreateWindowW(L"OrbaPumpTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  int received = 0;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
  // Posted messages wait in the thread's queue until PumpMessages dispatches them.
  for (int i = 0; i < 3; ++i) PostMessageW(window, WM_APP + 1, 0, 0);
  PumpMessages(1);
  EXPECT_EQ(received, 3);
  MSG msg;
  // PM_NOREMOVE looks without taking, so this checks that the queue was left empty.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  DestroyWindow(window);
}
#endif

}  // namespace
}  // namespace orba
