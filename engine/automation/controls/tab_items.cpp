// Tabs by their texts: the program is told a change is coming, the tab gets
// the focus and the selection, and the program is told the change happened,
// in the order a click would produce. The texts and rectangles of another
// program's tabs are read through memory reserved in that program.
#include <windows.h>
#include <commctrl.h>

#include "engine/automation/controls/control_collection.h"
#include "engine/automation/controls/control_input.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/controls/control_readers.h"
#include "engine/automation/controls/item_names.h"
#include "engine/automation/controls/item_request.h"
#include "engine/automation/controls/remote_layouts.h"
#include "engine/automation/controls/remote_memory.h"
#include "engine/automation/foreground.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

static_assert(sizeof(layouts::TabItem<uint64_t>) == sizeof(TCITEMW) || sizeof(void*) == 4);
static_assert(sizeof(layouts::NotifyHeader<uint64_t>) == sizeof(NMHDR) || sizeof(void*) == 4);

constexpr int kTabTextChars = 256;

template <typename P>
std::u16string TabTextAs(ControlLink& tab, RemoteBuffer& buffer, int index) {
  layouts::TabItem<P> item;
  item.mask = TCIF_TEXT;
  item.pszText = static_cast<P>(buffer.At(RemoteBuffer::kTextOffset));
  item.cchTextMax = kTabTextChars;
  if (!buffer.Put(item) || !buffer.ClearText()) return {};
  tab.SendAt(TCM_GETITEMW, static_cast<WPARAM>(index), buffer.At(0));
  return buffer.Text();
}

std::vector<std::u16string> Texts(ControlLink& tab, RemoteBuffer& buffer) {
  std::vector<std::u16string> texts;
  const intptr_t count = tab.Send(TCM_GETITEMCOUNT);
  for (intptr_t i = 0; i < count && tab.answers(); ++i)
    texts.push_back(buffer.is64() ? TabTextAs<uint64_t>(tab, buffer, static_cast<int>(i))
                                  : TabTextAs<uint32_t>(tab, buffer, static_cast<int>(i)));
  return texts;
}

template <typename P>
void NotifyAs(HWND tab, RemoteBuffer& buffer, UINT code) {
  layouts::NotifyHeader<P> header;
  header.hwndFrom = static_cast<P>(reinterpret_cast<uintptr_t>(tab));
  header.idFrom = static_cast<P>(GetDlgCtrlID(tab));
  header.code = code;
  if (!buffer.Put(header)) return;
  // A notification that cannot be delivered must not stop the selection.
  ControlLink(reinterpret_cast<WindowHandle>(GetParent(tab)))
      .SendAt(WM_NOTIFY, static_cast<WPARAM>(header.idFrom), buffer.At(0));
}

void Notify(HWND tab, RemoteBuffer& buffer, UINT code) {
  if (buffer.is64()) NotifyAs<uint64_t>(tab, buffer, code);
  else NotifyAs<uint32_t>(tab, buffer, code);
}

bool TabRect(ControlLink& tab, RemoteBuffer& buffer, int index, RECT& r) {
  return tab.SendAt(TCM_GETITEMRECT, static_cast<WPARAM>(index), buffer.At(0)) && buffer.Get(r);
}

bool ChooseTab(AutomationState& state, const ItemRequest& request, ControlLink& tab, RemoteBuffer& buffer,
               int index) {
  if (request.mouse()) {
    RECT r{};
    if (!TabRect(tab, buffer, index, r)) return false;
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    if (request.has(clk::kMouseMove)) MoveCursorToClientPoint(state, tab.handle(), x, y);
    if (request.clicks()) PostClick(tab.handle(), x, y, request.kind);
    return true;
  }
  if (!request.background()) ForceForeground(state, request.window, false);
  Notify(H(tab.handle()), buffer, TCN_SELCHANGING);
  tab.Send(TCM_SETCURFOCUS, static_cast<WPARAM>(index));
  tab.Send(TCM_SETCURSEL, static_cast<WPARAM>(index));
  Notify(H(tab.handle()), buffer, TCN_SELCHANGE);
  return tab.Send(TCM_GETCURSEL) == index;
}

}  // namespace

std::vector<std::u16string> TabNames(WindowHandle tab) {
  ControlLink link(tab);
  RemoteBuffer buffer(tab);
  if (!buffer.ok()) return {};
  return Texts(link, buffer);
}

bool TabItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome) {
  const ControlList tabs =
      CollectControls(state, request.window, kinds::kTabs, request.includeDisabled || request.checkMode());
  int64_t matches = 0;
  for (const ControlEntry& entry : tabs) {
    ControlLink tab(entry.handle);
    RemoteBuffer buffer(entry.handle);
    if (!buffer.ok()) continue;
    const std::vector<std::u16string> texts = Texts(tab, buffer);
    for (size_t i = 0; i < texts.size(); ++i) {
      if (!MatchItemName(NormaliseItemName(texts[i]), request.itemName, request.partial())) continue;
      if (++matches < request.n) continue;
      if (request.checkMode()) return outcome.found = true;
      return outcome.found = ChooseTab(state, request, tab, buffer, static_cast<int>(i));
    }
  }
  return false;
}

}  // namespace orba::automation
