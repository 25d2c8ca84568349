#include "engine/automation/controls/clipboard.h"

#include <windows.h>

#include <cstring>

namespace orba::automation {
namespace {

constexpr int kAttempts = 256;
constexpr int kPauseMs = 3;

bool OpenWithRetries(AutomationHost& host) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    host.SleepMs(kPauseMs);
  }
  return false;
}

}  // namespace

std::optional<std::u16string> ReadClipboardText(AutomationHost& host) {
  if (!OpenWithRetries(host)) return std::nullopt;
  std::optional<std::u16string> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const char16_t*>(GlobalLock(data))) {
      const size_t limit = GlobalSize(data) / sizeof(char16_t);
      size_t n = 0;
      while (n < limit && chars[n]) ++n;
      text = std::u16string(chars, n);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool WriteClipboardText(AutomationHost& host, std::u16string_view text) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  if (!memory) return false;
  auto* chars = static_cast<char16_t*>(GlobalLock(memory));
  if (!text.empty()) std::memcpy(chars, text.data(), text.size() * sizeof(char16_t));
  chars[text.size()] = u'\0';
  GlobalUnlock(memory);
  if (!OpenWithRetries(host)) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  if (!placed) GlobalFree(memory);
  return placed;
}

}  // namespace orba::automation
