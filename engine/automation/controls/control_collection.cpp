#include "engine/automation/controls/control_collection.h"

#include <windows.h>

#include <algorithm>
#include <initializer_list>

#include "engine/automation/window_geometry.h"
#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }
WindowHandle Handle(HWND w) { return reinterpret_cast<WindowHandle>(w); }

constexpr std::u16string_view kBrowserServer = u"INTERNET EXPLORER_SERVER";
constexpr int64_t kControlScrollBase = 100000000;
constexpr int64_t kWindowScrollBase = 200000000;

bool HasAny(std::u16string_view cls, std::initializer_list<std::u16string_view> parts) {
  for (std::u16string_view p : parts)
    if (cls.find(p) != std::u16string_view::npos) return true;
  return false;
}

BOOL CALLBACK AddDescendant(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

bool Visible(HWND control, bool topHidden) {
  if (IsWindowVisible(control)) return true;
  return topHidden && (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE);
}

// The accessible surfaces: what the accessibility paths walk.
bool IsSurface(HWND control, std::u16string_view cls, uint32_t mask, size_t descendants, HWND underCursor) {
  if (cls.find(u"ACTIVEX") != std::u16string_view::npos && mask != 0xC000) return false;
  if (!GetWindow(control, GW_CHILD) || descendants == 1) return true;
  for (std::u16string_view name : {u"SHELLDLL_DEFVIEW", u"WMPAPPHOST", u"INTERNET EXPLORER_SERVER", u"MOZILLAWINDOWCLASS"})
    if (cls == name) return true;
  return cls.find(u"TABCONTROL") != std::u16string_view::npos || control == underCursor;
}

void AddScrollEntries(ControlList& list, HWND window, int64_t base) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const Rect r = VisibleRect(Handle(window));
  const int64_t key = int64_t{r.top} * 10000 + r.left + base;
  if (style & WS_HSCROLL) list.push_back({Handle(window), std::u16string(kHScrollEntry), key + 1});
  if (style & WS_VSCROLL) list.push_back({Handle(window), std::u16string(kVScrollEntry), key});
}

}  // namespace

std::u16string RealClassOf(WindowHandle window) {
  wchar_t name[257] = {};
  const UINT n = window ? RealGetWindowClassW(H(window), name, 257) : 0;
  std::u16string cls(reinterpret_cast<const char16_t*>(name), n);
  if (cls.empty()) cls = ClassNameOf(window);
  return UpperTrim(cls);
}

bool ClassFitsMask(std::u16string_view cls, uint32_t mask) {
  if (cls.empty()) return false;
  if (mask & kinds::kEvery) return true;
  if ((mask & kinds::kButtons) && HasAny(cls, {u"BUTTON", u"BTN", u"CHECKBOX", u"3STATE"})) return true;
  if ((mask & kinds::kLists) && HasAny(cls, {u"COMBOBOX", u"COLORBOX", u"LISTBOX"})) return true;
  if ((mask & kinds::kTabs) && HasAny(cls, {u"TABCONTROL", u"PAGECONTROL"})) return true;
  if ((mask & kinds::kTrees) && HasAny(cls, {u"TREEVIEW"})) return true;
  if ((mask & kinds::kListViews) && HasAny(cls, {u"LISTVIEW"})) return true;
  if ((mask & kinds::kToolbars) && HasAny(cls, {u"TOOLBAR"})) return true;
  if ((mask & kinds::kEdits) &&
      (HasAny(cls, {u"EDIT", u"DATETIMEPICK", u"HM32CLIENT"}) || cls == u"EDTBX" ||
       (cls.size() == 4 && cls.starts_with(u"_WW"))))
    return true;
  if ((mask & kinds::kStatics) && HasAny(cls, {u"STATIC", u"STATUS", u"MSOUNISTAT"})) return true;
  if ((mask & kinds::kStatusBars) && HasAny(cls, {u"STATUSBAR"})) return true;
  if ((mask & kinds::kSliders) && HasAny(cls, {u"TRACKBAR", u"SCROLL"})) return true;
  return false;
}

ControlList CollectControls(AutomationState& state, WindowHandle window, uint32_t mask, bool includeDisabled) {
  ControlList kept;
  if (!window || !IsWindow(H(window))) return kept;
  std::vector<HWND> descendants;
  EnumChildWindows(H(window), AddDescendant, reinterpret_cast<LPARAM>(&descendants));
  const bool topHidden = !IsWindowVisible(H(window));
  const bool withDisabled = includeDisabled || (mask & kinds::kDisabledAllowed) != 0;
  POINT cursor{};
  HWND underCursor = GetCursorPos(&cursor) ? WindowFromPoint(cursor) : nullptr;

  std::vector<HWND> candidates;  // for the scroll-bar entries
  std::vector<HWND> keptComboBoxEx;
  for (HWND control : descendants) {
    if (state.host().StopRequested()) break;
    const std::u16string cls = RealClassOf(Handle(control));
    if (cls.empty()) continue;
    if (cls != kBrowserServer && !Visible(control, topHidden)) continue;
    if (!withDisabled && !IsWindowEnabled(control)) continue;
    candidates.push_back(control);
    bool fits = ClassFitsMask(cls, mask);
    if (fits && (mask & kinds::kLists) && !(mask & kinds::kEvery) && cls.find(u"COMBOBOX") != std::u16string::npos &&
        std::find(keptComboBoxEx.begin(), keptComboBoxEx.end(), GetParent(control)) != keptComboBoxEx.end())
      fits = false;  // the combo box inside a kept extended combo box
    if (!fits && (mask & kinds::kSurfaces)) fits = IsSurface(control, cls, mask, descendants.size(), underCursor);
    if (!fits) continue;
    if (cls.find(u"COMBOBOXEX") != std::u16string::npos) keptComboBoxEx.push_back(control);
    const Rect r = VisibleRect(Handle(control));
    int64_t key = int64_t{r.top} * 10000 + r.left;
    if (cls != kBrowserServer) key += static_cast<int64_t>(kept.size());
    kept.push_back({Handle(control), cls, key});
  }
  if (mask & kinds::kSliders) {
    for (HWND control : candidates) AddScrollEntries(kept, control, kControlScrollBase);
    AddScrollEntries(kept, H(window), kWindowScrollBase);
  }
  if (kept.size() > 1)
    std::stable_sort(kept.begin(), kept.end(),
                     [](const ControlEntry& a, const ControlEntry& b) { return a.key < b.key; });
  return kept;
}

WindowHandle NthControl(const ControlList& controls, int64_t n) {
  if (n < 1 || n > static_cast<int64_t>(controls.size())) return 0;
  return controls[static_cast<size_t>(n - 1)].handle;
}

}  // namespace orba::automation
