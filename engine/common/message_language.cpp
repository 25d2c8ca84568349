/*
 * Holds the message-language flag in an atomic; relaxed order, since the flag guards no other
 * data.
 */
#include "engine/common/message_language.h"

#include <atomic>

namespace orba {
namespace {
std::atomic<bool> g_japanese{false};
}

bool MessagesInJapanese() { return g_japanese.load(std::memory_order_relaxed); }
void SetMessagesInJapanese(bool japanese) { g_japanese.store(japanese, std::memory_order_relaxed); }

}  // namespace orba
