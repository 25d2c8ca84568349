// List-view rows by the text of their first column that has any text:
// matching rows are selected (other rows lose their selection unless Ctrl
// is held), the chosen row is nudged so the program hears of it, and its
// check box is toggled with the space key when it differs from the state
// wanted. Another program's rows are read through memory reserved in it.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "engine/automation/controls/control_collection.h"
#include "engine/automation/controls/control_input.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/controls/control_readers.h"
#include "engine/automation/controls/item_names.h"
#include "engine/automation/controls/item_request.h"
#include "engine/automation/controls/remote_layouts.h"
#include "engine/automation/controls/remote_memory.h"
#include "engine/automation/key_state.h"

namespace orba::automation {
namespace {

// On 64-bit builds the 64-bit list-item layout must match the system's own LVITEMW byte for byte.
// On 32-bit builds the check is skipped, because the system structure then has the 32-bit layout.
static_assert(sizeof(layouts::ListItem<uint64_t>) == sizeof(LVITEMW) || sizeof(void*) == 4);
static_assert(sizeof(layouts::HeaderItem<uint64_t>) == sizeof(HDITEMW) || sizeof(void*) == 4);

// Passed to the control as cchTextMax, so a row or header text is cut at this many characters even
// though the remote text area has more room.
constexpr int kTextChars = 260;
// Only the first eight columns are tried when looking for the column that names the rows.
constexpr int kSearchedColumns = 8;

class ListView {
 public:
  // Both members are built from the same control: the link sends the messages, and the buffer is
  // reserved in the control's process for as long as this object lives.
  explicit ListView(WindowHandle list) : link_(list), buffer_(list) {}
  // Loops check this on every pass, so a program that stops answering ends the loop early instead
  // of being queried for every remaining row.
  bool ok() const { return buffer_.ok() && link_.answers(); }
  ControlLink& link() { return link_; }

  int Rows() { return static_cast<int>(link_.Send(LVM_GETITEMCOUNT)); }
  // Falls back to one column when there is no header or the header reports no columns, so column 0
  // is still searched.
  int Columns() {
    const WindowHandle header = static_cast<WindowHandle>(link_.Send(LVM_GETHEADER));
    if (!header) return 1;
    const intptr_t n = ControlLink(header).Send(HDM_GETITEMCOUNT);
    return n > 0 ? static_cast<int>(n) : 1;
  }
  // The layout is chosen by the pointer size of the list's process, not of this one.
  std::u16string Text(int row, int column) {
    return buffer_.is64() ? TextAs<uint64_t>(row, column) : TextAs<uint32_t>(row, column);
  }
  std::vector<std::u16string> Column(int column) {
    std::vector<std::u16string> texts;
    const int rows = Rows();
    // If the control stops answering, the vector stops short of Rows(), but its index still equals
    // the row number from row 0.
    for (int r = 0; r < rows && ok(); ++r) texts.push_back(Text(r, column));
    return texts;
  }
  std::vector<std::u16string> Headers() {
    std::vector<std::u16string> texts;
    const WindowHandle header = static_cast<WindowHandle>(link_.Send(LVM_GETHEADER));
    if (!header) return texts;
    ControlLink headerLink(header);
    const intptr_t n = headerLink.Send(HDM_GETITEMCOUNT);
    for (intptr_t i = 0; i < n && headerLink.answers(); ++i)
      texts.push_back(buffer_.is64() ? HeaderAs<uint64_t>(headerLink, static_cast<int>(i))
                                     : HeaderAs<uint32_t>(headerLink, static_cast<int>(i)));
    return texts;
  }
  // LVM_GETITEMSTATE carries no pointer, so it is sent directly without the remote buffer.
  UINT State(int row, UINT mask) {
    return static_cast<UINT>(link_.Send(LVM_GETITEMSTATE, static_cast<WPARAM>(row), mask));
  }
  void SetState(int row, UINT state, UINT mask) {
    if (buffer_.is64()) SetStateAs<uint64_t>(row, state, mask);
    else SetStateAs<uint32_t>(row, state, mask);
  }
  // The control writes a POINT at the start of the remote buffer, which is then copied back. `p`
  // is only filled when both steps succeed.
  bool Position(int row, POINT& p) {
    return link_.SendAt(LVM_GETITEMPOSITION, static_cast<WPARAM>(row), buffer_.At(0)) && buffer_.Get(p);
  }

 private:
  template <typename P>
  std::u16string TextAs(int row, int column) {
    // The item structure sits at offset 0, and its pszText points into the text area of the same
    // remote buffer. The text is zeroed first, so a cell with no text reads back as "". The
    // message's own result is not checked.
    layouts::ListItem<P> item;
    item.iSubItem = column;
    item.pszText = static_cast<P>(buffer_.At(RemoteBuffer::kTextOffset));
    item.cchTextMax = kTextChars;
    if (!buffer_.Put(item) || !buffer_.ClearText()) return {};
    link_.SendAt(LVM_GETITEMTEXTW, static_cast<WPARAM>(row), buffer_.At(0));
    return buffer_.Text();
  }
  template <typename P>
  std::u16string HeaderAs(ControlLink& header, int index) {
    layouts::HeaderItem<P> item;
    // HDM_GETITEM fills only the fields named in the mask, so only the text is asked for.
    item.mask = HDI_TEXT;
    item.pszText = static_cast<P>(buffer_.At(RemoteBuffer::kTextOffset));
    item.cchTextMax = kTextChars;
    if (!buffer_.Put(item) || !buffer_.ClearText()) return {};
    header.SendAt(HDM_GETITEMW, static_cast<WPARAM>(index), buffer_.At(0));
    return buffer_.Text();
  }
  template <typename P>
  void SetStateAs(int row, UINT state, UINT mask) {
    layouts::ListItem<P> item;
    // Only the bits named in stateMask change. For example, state 0 with mask SELECTED|FOCUSED
    // clears both flags and leaves the others alone.
    item.state = state;
    item.stateMask = mask;
    if (buffer_.Put(item)) link_.SendAt(LVM_SETITEMSTATE, static_cast<WPARAM>(row), buffer_.At(0));
  }

  ControlLink link_;
  RemoteBuffer buffer_;
};

// The texts rows are matched by: the first column in which any row has a
// text (of the first eight).
std::vector<std::u16string> NamingColumn(ListView& list) {
  // For example, if column 0 holds only icons with empty texts and column 1 has names, column 1's
  // texts are returned. If all searched columns are empty, the result is empty.
  const int columns = std::min(list.Columns(), kSearchedColumns);
  for (int c = 0; c < columns; ++c) {
    std::vector<std::u16string> texts = list.Column(c);
    for (const std::u16string& t : texts)
      if (!t.empty()) return texts;
  }
  return {};
}

// The state-image index sits in bits 12 to 15. It gives -1 for no check box, 0 for unchecked and 1
// for checked. For example, a state of 0x2000 gives 2 - 1 = 1.
int64_t CheckState(ListView& list, int row) {
  return static_cast<int64_t>((list.State(row, LVIS_STATEIMAGEMASK) >> 12) & 3) - 1;
}

bool ActOnRow(AutomationState& state, const ItemRequest& request, ListView& list, const std::vector<bool>& matching,
              int row, ItemOutcome& outcome) {
  const int64_t checkState = CheckState(list, row);
  if (request.checkMode()) {
    // In check mode, a row without a check box reports 0, the same as unchecked.
    outcome.state = checkState < 0 ? 0 : checkState;
    return true;
  }
  const bool ctrlHeld = GetKeyStateOf(state, VK_CONTROL);
  constexpr UINT kChosen = LVIS_SELECTED | LVIS_FOCUSED;
  // Every matching row is selected. Without Ctrl, all other rows lose selection and focus; with
  // Ctrl held, they keep their current state.
  for (size_t r = 0; r < matching.size() && list.ok(); ++r) {
    if (matching[r]) list.SetState(static_cast<int>(r), kChosen, kChosen);
    else if (!ctrlHeld) list.SetState(static_cast<int>(r), 0, kChosen);
  }
  // Set again last so that the focus ends on the chosen row and not on the last matching row of
  // the loop.
  list.SetState(row, kChosen, kChosen);
  // FALSE asks for the whole item to be shown. Scrolling happens before the position is read, so
  // the point below is where the row now is.
  list.link().Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  POINT position{};
  // The result is ignored; if the read fails, the position stays (0,0).
  list.Position(row, position);
  NudgeSelection(state, request.window, list.link().handle(), true, row != 0, request.kind);
  if (request.clicks()) {
    // The click lands 4 px inside the item's top-left corner.
    PostClick(list.link().handle(), position.x + 4, position.y + 4, request.kind);
    return true;
  }
  if (request.has(clk::kMouseMove)) {
    MoveCursorToClientPoint(state, list.link().handle(), position.x + 5, position.y + 5);
    return true;
  }
  // For example, when check is 0 and the box is checked (1), space toggles it. A row with no box
  // gets Return only when check is positive.
  const int64_t wanted = request.check != 0 ? 1 : 0;
  if (checkState >= 0 && checkState != wanted)
    SendKeyTo(state, request.window, list.link().handle(), VK_SPACE, request.kind);
  else if (checkState < 0 && request.check > 0)
    SendKeyTo(state, request.window, list.link().handle(), VK_RETURN, request.kind);
  return true;
}

}  // namespace

std::vector<std::u16string> ListViewColumn(WindowHandle listView, int column) {
  ListView list(listView);
  if (!list.ok()) return {};
  return list.Column(column);
}

std::vector<std::u16string> ListViewHeaders(WindowHandle listView) {
  ListView list(listView);
  if (!list.ok()) return {};
  return list.Headers();
}

std::u16string SelectedListViewRows(WindowHandle listView, int column) {
  ListView list(listView);
  std::u16string joined;
  if (!list.ok()) return joined;
  const int rows = list.Rows();
  for (int r = 0; r < rows && list.ok(); ++r) {
    if (!(list.State(r, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    if (!joined.empty()) joined += u'\t';
    joined += list.Text(r, column);
  }
  return joined;
}

bool ListViewItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome) {
  // Disabled lists are included when the request asks for them and always in check mode.
  const ControlList lists =
      CollectControls(state, request.window, kinds::kListViews, request.includeDisabled || request.checkMode());
  // Matches are counted across all lists of the window. With n=3, two matches in the first list
  // and one in the second, the second list's row is the one chosen.
  int64_t matches = 0;
  for (const ControlEntry& entry : lists) {
    ListView list(entry.handle);
    if (!list.ok()) continue;
    const std::vector<std::u16string> texts = NamingColumn(list);
    std::vector<bool> matching(texts.size(), false);
    int chosen = -1;
    for (size_t r = 0; r < texts.size(); ++r) {
      matching[r] = MatchItemName(texts[r], request.item, request.partial());
      if (matching[r] && ++matches == request.n) chosen = static_cast<int>(r);
    }
    // A list without the n-th match is passed over, but the matches it had still count toward n.
    if (chosen < 0) continue;
    outcome.found = true;
    return ActOnRow(state, request, list, matching, chosen, outcome);
  }
  return false;
}

}  // namespace orba::automation
