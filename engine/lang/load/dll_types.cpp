/*
 * Maps DEF_DLL type words to numeric codes and checks declared parameter lists against them.
 * DllTypeOfWord scans the table linearly, DllParameterCode strips "VAR ", "[]" and any trailing
 * name before that lookup, and CheckDllDeclaration cuts a parameter list into tokens and runs each
 * through DllParameterCode and DllTypeAllowsArray, returning the first error text it meets.
 */
#include "engine/lang/load/dll_types.h"

#include <array>

#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"

namespace orba::lang {
namespace {

struct TypeWord {
  std::u16string_view word;
  int code;
};

// Several words share one code (BOOL and LONG give kDllInt), so a code cannot be turned back into
// its word.
constexpr std::array<TypeWord, 26> kTypeWords{{
    {u"INT", kDllInt}, {u"BOOL", kDllInt}, {u"LONG", kDllInt},
    {u"FLOAT", kDllFloat}, {u"DOUBLE", kDllDouble},
    {u"STRING", kDllString}, {u"PCHAR", kDllPChar}, {u"PBYTE", kDllPChar},
    {u"WORD", kDllWord},
    {u"DWORD", kDllDword}, {u"UINT", kDllDword}, {u"HWND", kDllDword}, {u"HMENU", kDllDword},
    {u"BYTE", kDllByte}, {u"BOOLEAN", kDllByte},
    {u"CHAR", kDllChar}, {u"WCHAR", kDllWChar},
    {u"LONGLONG", kDllLongLong}, {u"EXTENDED", kDllExtended},
    {u"WSTRING", kDllWString}, {u"PWCHAR", kDllPWChar},
    {u"VOID", kDllVoid}, {u"VARIANT", kDllVariant}, {u"SAFEARRAY", kDllSafeArray},
    {u"{", kDllOpenStruct}, {u"}", kDllCloseStruct},
}};

using orba::TrimBlanksView;

}  // namespace

int DllTypeOfWord(std::u16string_view word) {
  if (word.empty()) return kDllUnknown;
  for (const auto& t : kTypeWords)
    if (t.word == word) return t.code;
  return kDllUnknown;
}

int DllParameterCode(std::u16string_view token, bool& isArray, std::u16string* word) {
  std::u16string text = UpperCase(TrimBlanksView(token));
  bool byRef = false;
  // The prefix test runs on the upper-cased text, so "var int" counts as by reference too.
  if (text.rfind(u"VAR ", 0) == 0) {
    byRef = true;
    text = std::u16string(TrimBlanksView(std::u16string_view(text).substr(4)));
  }
  isArray = false;
  if (const auto pos = text.find(u"[]"); pos != std::u16string::npos) {
    isArray = true;
    text.erase(pos, 2);
  }
  // Without VAR, anything after the first blank is the parameter's name.
  if (const auto blank = text.find(u' '); blank != std::u16string::npos) text.resize(blank);
  if (word) *word = text;
  const int code = DllTypeOfWord(text);
  if (code == kDllUnknown) return kDllUnknown;
  // CHAR, WCHAR and VOID have no by-reference form and are rejected with VAR.
  if (byRef && (code == kDllChar || code == kDllWChar || code == kDllVoid)) return kDllUnknown;
  // For example, "VAR DWORD" gives 7 + 256 = 263.
  return code + (byRef ? kDllVarFlag : 0);
}

bool DllTypeAllowsArray(int code) {
  // Taking the remainder drops the VAR flag, so 263 is judged as DWORD (7) and allows an array.
  switch (code % 256) {
    case kDllInt: case kDllFloat: case kDllDouble: case kDllWord: case kDllDword:
    case kDllByte: case kDllLongLong: case kDllExtended:
      return true;
    default:
      return false;
  }
}

std::u16string CheckDllDeclaration(std::u16string_view parameters) {
  // The parameter list is split at ",", ")", "{" and "}" ("{" and "}" are
  // tokens of their own); the walk stops at the return part, the first
  // token holding ":", ";" or ".".
  std::u16string token;
  auto check = [&](std::u16string_view raw) -> std::u16string {
    std::u16string_view t = TrimBlanksView(raw);
    // Empty tokens pass, such as the gap between "}" and "," or an empty list.
    if (t.empty()) return {};
    bool isArray = false;
    const int code = DllParameterCode(t, isArray);
    if (code == kDllUnknown)
      return Msg(u"DEF_DLLの定義に間違いがあります:", u"DEF_DLL:SyntaxError:") + std::u16string(t);
    if (isArray && !DllTypeAllowsArray(code))
      return std::u16string(t) + Msg(u" は配列指定できません", u" cannot specify the array");
    return {};
  };
  for (char16_t c : parameters) {
    if (c == u',' || c == u')' || c == u'{' || c == u'}') {
      // A token holding ":", ";" or "." is the return part; the walk ends successfully without
      // checking it.
      if (token.find_first_of(u":;.") != std::u16string::npos) return {};
      if (auto error = check(token); !error.empty()) return error;
      token.clear();
      if (c == u'{' || c == u'}') continue;  // a structure bracket is a known token
      // Anything after ")" is never checked.
      if (c == u')') return {};
      continue;
    }
    token.push_back(c);
  }
  if (token.find_first_of(u":;.") != std::u16string::npos) return {};
  return check(token);
}

}  // namespace orba::lang
