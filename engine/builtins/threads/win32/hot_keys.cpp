/*
 * Connects SETHOTKEY to the Windows hot-key API for the engine window. Entries live in a
 * HotKeyTable whose index is the identifier given to RegisterHotKey and UnregisterHotKey, and
 * WM_HOTKEY hands that identifier back to OnHotKey, which runs the stored function as an engine
 * handler. Suspend lifts and restores registrations around a press of a key. ReleaseAll
 * unregisters everything and empties the table, and inUse_ records whether any key was registered
 * since.
 */
#include "engine/builtins/threads/win32/hot_keys.h"

#include <string>
#include <vector>

#include "engine/builtins/dialogs/win32/script_windows_family.h"
#include "engine/common/message_language.h"
#include "engine/lang/run/engine.h"

namespace orba::builtins {
namespace {

constexpr int64_t kLastVirtualKey = 0xFE;
constexpr int64_t kModifierBits = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN | MOD_NOREPEAT;

}  // namespace

HotKeys::HotKeys(dialogs::ScriptWindowsFamily& family) : family_(family) {
  // The handler captures `this`, so this object must outlive the window's use of the handler.
  family_.Window().SetHandler(WM_HOTKEY, [this](WPARAM w, LPARAM) { return OnHotKey(w); });
}

HWND HotKeys::Window() const { return family_.Window().Handle(); }

void HotKeys::SetHotKey(BuiltinCall& call) {
  // Only the main script (thread number 0) may register hot keys.
  if (call.args.ThreadNumber() != 0) {
    call.Error(Msg(u"SetHotKey: スレッドからの使用はできません", u"SetHotKey: Can not be used from the thread"));
    return;
  }
  const int64_t key = call.args.Integer(0);
  const int64_t modifiers = call.args.Integer(1);
  call.result = lang::Value::Boolean(false);
  // Key 0 with no modifiers returns false and leaves the table untouched.
  if (key == 0 && modifiers == 0) return;
  // A key that is no virtual-key code, or modifier bits that are none of
  // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN (and the no-repeat bit), can
  // never be pressed: refused below, kept out of the table's fields here.
  const bool possible = key >= 0 && key <= kLastVirtualKey && modifiers >= 0 && (modifiers & ~kModifierBits) == 0;
  // Every impossible combination shares the single entry (-1, -1), which is never registered; for
  // example, key 0x1FF gives k = m = -1.
  const int k = possible ? static_cast<int>(key) : -1;
  const int m = possible ? static_cast<int>(modifiers) : -1;
  bool existed = false;
  const int index = table_.EntryFor(k, m, existed);
  // Setting an existing pair again first releases its old registration, so a call without a
  // function removes the hot key and returns true.
  if (existed) {
    UnregisterHotKey(Window(), index);
    table_.At(index)->function.clear();
  }
  call.result = lang::Value::Boolean(true);
  const std::u16string& name = call.args.Text(2);
  // Without a function the entry stays free, and the result stays true.
  if (!call.args.Given(2) || name.empty()) return;

  std::u16string fullName;
  std::u16string module;
  if (!call.engine.ResolveFunction(name, call.context.frame, fullName, module)) {
    call.result = lang::Value::Boolean(false);
    call.Error(Msg(u"指定関数がありません:" + name, name + u":No specified function"));
    return;
  }
  // On refusal the entry remains in the table but stays free, so the same index is used on the
  // next attempt.
  if (k < 0 || m < 0 || !RegisterHotKey(Window(), index, static_cast<UINT>(m), static_cast<UINT>(k))) {
    call.result = lang::Value::Boolean(false);
    return;
  }
  HotKeyEntry& entry = *table_.At(index);
  entry.function = fullName;
  entry.module = module;
  inUse_ = true;
}

LRESULT HotKeys::OnHotKey(WPARAM index) {
  const HotKeyEntry* found = table_.At(static_cast<int>(index));
  if (!found || found->function.empty()) return 0;
  // The handler may change the table (SETHOTKEY): it runs from a copy.
  const HotKeyEntry entry = *found;
  // The handler sees the key and modifier set as the locals HOTKEY_VK and HOTKEY_MOD.
  std::vector<lang::HandlerLocal> locals = {{u"HOTKEY_VK", lang::Value::Number(entry.key)},
                                            {u"HOTKEY_MOD", lang::Value::Number(entry.modifiers)}};
  family_.Registry().MarkBuiltinEnd();
  try {
    family_.Engine().RunHandler(entry.function, entry.module, locals);
  } catch (...) {
    // Nothing escapes into the window manager; the engine has ended the
    // run where the handler failed.
  }
  return 0;
}

void HotKeys::Suspend(bool suspend, int key) {
  // UsingKey returns only entries in use, so each one was registered and is restored with its
  // stored modifiers and key.
  for (int index : table_.UsingKey(key)) {
    const HotKeyEntry& e = *table_.At(index);
    if (suspend)
      UnregisterHotKey(Window(), index);
    else
      RegisterHotKey(Window(), index, static_cast<UINT>(e.modifiers), static_cast<UINT>(e.key));
  }
}

void HotKeys::ReleaseAll() {
  // Hot-key registrations belong to the window's thread; from another thread only the table is
  // emptied.
  if (family_.Window().OnItsThread()) {
    for (int index : table_.InUse()) UnregisterHotKey(Window(), index);
  }
  table_.Clear();
  inUse_ = false;
}

namespace dialogs {

void RegisterHotKeyFunctions(BuiltinRegistry& registry, ScriptWindowsFamily& family) {
  HotKeys& keys = family.Keys();
  // The lambda holds `keys` by reference, so the family must outlive the registry's use of
  // SETHOTKEY.
  registry.Register(BuiltinCode(u"SETHOTKEY"), [&keys](BuiltinCall& call) { keys.SetHotKey(call); });
}

}  // namespace dialogs

}  // namespace orba::builtins
