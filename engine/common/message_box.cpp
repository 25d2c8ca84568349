/*
 * Shows message boxes through an optional process-wide handler, falling back to the platform
 * dialog when none is set.
 */
#include "engine/common/message_box.h"

#include <mutex>

#include "engine/platform/platform.h"

namespace orba {
namespace {
std::mutex g_mutex;
MessageBoxHandler g_handler;
}  // namespace

int MessageBoxText(void* owner, std::u16string_view text, unsigned style, std::u16string_view caption) {
  // The handler is copied under the lock and called after it is released, so a handler that shows
  // a box or changes the handler cannot deadlock.
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    handler = g_handler;
  }
  if (handler) return handler(text, caption, style);
  return platform::ShowMessageBox(owner, text, caption, style);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_handler = std::move(handler);
}

}  // namespace orba
