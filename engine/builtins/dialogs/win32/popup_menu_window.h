// POPUPMENU's menu: built from the item texts (popup_menu_model.h) and kept
// with the engine, so that the same items show the same menu again
// without building it anew.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orba::builtins::dialogs {

inline constexpr int kPopupMenuFailed = -999999;

class KeptPopupMenu {
 public:
  KeptPopupMenu() = default;
  ~KeptPopupMenu();
  KeptPopupMenu(const KeptPopupMenu&) = delete;
  KeptPopupMenu& operator=(const KeptPopupMenu&) = delete;

  // Shows the menu at `at` (screen) or at the mouse, owned by `owner` (a
  // window of the calling thread), until an item is chosen, the user
  // dismisses it or `mustClose` says the run stops. The chosen item's
  // number, -1 for none, kPopupMenuFailed when it could not be built or
  // shown.
  int Run(const std::vector<std::u16string>& items, std::optional<POINT> at, HWND owner,
          const std::function<bool()>& mustClose);

 private:
  bool Build(const std::vector<std::u16string>& items);
  void Free();

  HMENU menu_ = nullptr;
  std::u16string builtFrom_;
};

}  // namespace orba::builtins::dialogs
