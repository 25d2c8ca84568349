/*
 * Builds a popup menu, with submenus laid out by BuildMenuEntries, from item strings, and keeps it
 * for as long as the items stay the same. Run then shows it and returns the chosen item's index.
 * During the menu's own loop, a thread timer polls the caller's mustClose and ends the menu. The
 * pointer to mustClose is thread-local and restored afterwards, so a nested menu on the same
 * thread checks its own condition.
 */
#include "engine/builtins/dialogs/win32/popup_menu_window.h"

#include "engine/builtins/dialogs/popup_menu_model.h"
#include "engine/builtins/dialogs/win32/dialog_box.h"

namespace orba::builtins::dialogs {
namespace {

// While the menu's own loop runs, a timer of the thread looks at the stop.
constexpr UINT kStopPollMs = 50;
thread_local const std::function<bool()>* g_menuMustClose = nullptr;

void CALLBACK CheckStop(HWND, UINT, UINT_PTR, DWORD) {
  if (g_menuMustClose && (*g_menuMustClose)()) EndMenu();
}

}  // namespace

KeptPopupMenu::~KeptPopupMenu() { Free(); }

void KeptPopupMenu::Free() {
  if (menu_) DestroyMenu(menu_);
  menu_ = nullptr;
  builtFrom_.clear();
}

bool KeptPopupMenu::Build(const std::vector<std::u16string>& items) {
  std::u16string joined;
  // Items joined with CR form the key that decides whether the kept menu can be reused.
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined += u'\r';
    joined += items[i];
  }
  if (menu_ && joined == builtFrom_) return true;
  Free();
  const std::vector<MenuEntry> entries = BuildMenuEntries(items);
  std::vector<HMENU> submenus(entries.size(), nullptr);
  HMENU top = CreatePopupMenu();
  if (!top) return false;
  bool ok = true;
  for (size_t i = 0; i < entries.size() && ok; ++i) {
    const MenuEntry& e = entries[i];
    // A non-negative parent is the index of an earlier entry that owns a submenu.
    HMENU parent = e.parent < 0 ? top : submenus[static_cast<size_t>(e.parent)];
    if (e.ownsSubmenu) {
      submenus[i] = CreatePopupMenu();
      ok = submenus[i] && AppendMenuW(parent, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(submenus[i]),
                                      Wide(e.caption));
    } else {
      // Identifiers are the item numbers + 1 (0 means nothing was chosen).
      ok = AppendMenuW(parent, MF_STRING, i + 1, Wide(e.caption)) != FALSE;
    }
  }
  if (!ok) {
    DestroyMenu(top);  // destroys the submenus appended so far
    return false;
  }
  menu_ = top;
  builtFrom_ = std::move(joined);
  return true;
}

int KeptPopupMenu::Run(const std::vector<std::u16string>& items, std::optional<POINT> at, HWND owner,
                       const std::function<bool()>& mustClose) {
  if (!Build(items)) return kPopupMenuFailed;
  POINT p{};
  if (at) {
    p = *at;
  } else {
    GetCursorPos(&p);
  }
  // The owner must be in front, or the menu does not close when the user
  // clicks elsewhere.
  SetForegroundWindow(owner);
  const std::function<bool()>* outer = g_menuMustClose;
  g_menuMustClose = &mustClose;
  // A thread timer, with no window, runs CheckStop from inside the menu's loop every 50 ms.
  const UINT_PTR timer = SetTimer(nullptr, 0, kStopPollMs, CheckStop);
  const BOOL chosen = TrackPopupMenuEx(menu_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN |
                                                  TPM_RIGHTBUTTON,
                                       p.x, p.y, owner, nullptr);
  KillTimer(nullptr, timer);
  g_menuMustClose = outer;
  PostMessageW(owner, WM_NULL, 0, 0);
  // With TPM_RETURNCMD the result is the chosen id, or 0; ids are index + 1, so id 3 gives item 2
  // and 0 gives -1.
  return chosen > 0 ? static_cast<int>(chosen) - 1 : -1;
}

}  // namespace orba::builtins::dialogs
