// The item structures of the common controls as another process reads
// them: one template per structure over the pointer size of that process,
// so a 64-bit caller can talk to 32-bit programs too. Field names follow the
// system's; `P` is uint64_t for 64-bit processes and uint32_t for 32-bit
// ones, and natural alignment gives the system's layouts.
#pragma once

#include <cstdint>

namespace orba::automation::layouts {

template <typename P>
struct TabItem {  // TCITEMW
  uint32_t mask = 0, dwState = 0, dwStateMask = 0;
  P pszText = 0;
  int32_t cchTextMax = 0, iImage = 0;
  P lParam = 0;
};

template <typename P>
struct TreeItem {  // TVITEMW
  uint32_t mask = 0;
  P hItem = 0;
  uint32_t state = 0, stateMask = 0;
  P pszText = 0;
  int32_t cchTextMax = 0, iImage = 0, iSelectedImage = 0, cChildren = 0;
  P lParam = 0;
};

template <typename P>
struct ListItem {  // LVITEMW
  uint32_t mask = 0;
  int32_t iItem = 0, iSubItem = 0;
  uint32_t state = 0, stateMask = 0;
  P pszText = 0;
  int32_t cchTextMax = 0, iImage = 0;
  P lParam = 0;
  int32_t iIndent = 0, iGroupId = 0;
  uint32_t cColumns = 0;
  P puColumns = 0, piColFmt = 0;
  int32_t iGroup = 0;
};

template <typename P>
struct HeaderItem {  // HDITEMW
  uint32_t mask = 0;
  int32_t cxy = 0;
  P pszText = 0, hbm = 0;
  int32_t cchTextMax = 0, fmt = 0;
  P lParam = 0;
  int32_t iImage = 0, iOrder = 0;
  uint32_t type = 0;
  P pvFilter = 0;
  uint32_t state = 0;
};

template <typename P>
struct ToolButton {  // TBBUTTON
  int32_t iBitmap = 0, idCommand = 0;
  uint8_t fsState = 0, fsStyle = 0;
  uint8_t bReserved[sizeof(P) == 8 ? 6 : 2] = {};
  P dwData = 0, iString = 0;
};

template <typename P>
struct NotifyHeader {  // NMHDR
  P hwndFrom = 0, idFrom = 0;
  uint32_t code = 0;
};

// The 32-bit sizes, checked here; the 64-bit ones are checked against the
// system's own structures where they are used.
static_assert(sizeof(TabItem<uint32_t>) == 28);
static_assert(sizeof(TreeItem<uint32_t>) == 40);
static_assert(sizeof(ListItem<uint32_t>) == 60);
static_assert(sizeof(HeaderItem<uint32_t>) == 48);
static_assert(sizeof(ToolButton<uint32_t>) == 20);
static_assert(sizeof(NotifyHeader<uint32_t>) == 12);

}  // namespace orba::automation::layouts
