/*
 * Text helpers for window searches: trimming, upper-casing through the system, half-width mapping,
 * and bounded reads of a window's title and class name, all as UTF-16 strings.
 */
#include "engine/automation/window_text.h"

#include <windows.h>

#include <algorithm>

namespace orba::automation {
namespace {

// The char16_t buffers are handed to the wide-character API by reinterpretation, which needs both
// types to be the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
wchar_t* W(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

}  // namespace

std::u16string Trim(std::u16string_view text) {
  // Every character up to U+0020, control characters included, counts as blank.
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  return std::u16string(text.substr(begin, end - begin));
}

std::u16string Upper(std::u16string_view text) {
  std::u16string out(text);
  if (!out.empty()) CharUpperBuffW(W(out.data()), static_cast<DWORD>(out.size()));
  return out;
}

std::u16string UpperTrim(std::u16string_view text) {
  std::u16string out = Trim(text);
  if (!out.empty()) CharUpperBuffW(W(out.data()), static_cast<DWORD>(out.size()));
  return out;
}

std::u16string HalfWidth(std::u16string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) return std::u16string(text);
  // The first call asks for the mapped length; the second writes into a buffer of exactly that
  // size.
  int n = LCMapStringW(LOCALE_SYSTEM_DEFAULT, LCMAP_HALFWIDTH, W(text.data()), static_cast<int>(text.size()),
                       nullptr, 0);
  if (n <= 0) return std::u16string(text);
  std::u16string out(static_cast<size_t>(n), u'\0');
  LCMapStringW(LOCALE_SYSTEM_DEFAULT, LCMAP_HALFWIDTH, W(text.data()), static_cast<int>(text.size()),
               W(out.data()), n);
  return out;
}

std::u16string WindowTextOf(WindowHandle window, int maxChars) {
  if (!window || maxChars <= 0) return {};
  // One extra character leaves room for the terminator GetWindowText writes; the string is then
  // cut to the count it returns.
  std::u16string text(static_cast<size_t>(maxChars) + 1, u'\0');
  int n = GetWindowTextW(reinterpret_cast<HWND>(window), W(text.data()), maxChars + 1);
  text.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return text;
}

std::u16string ClassNameOf(WindowHandle window) {
  if (!window) return {};
  // 257 characters hold the longest class name plus its terminator.
  wchar_t name[257] = {};
  int n = GetClassNameW(reinterpret_cast<HWND>(window), name, 257);
  return std::u16string(reinterpret_cast<const char16_t*>(name), static_cast<size_t>(n < 0 ? 0 : n));
}

}  // namespace orba::automation
