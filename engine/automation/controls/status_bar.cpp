// Status-bar parts and plain control texts. A status bar keeps its parts'
// texts in its own process: they are read through memory reserved there.
#include <windows.h>
#include <commctrl.h>

#include "engine/automation/controls/control_link.h"
#include "engine/automation/controls/control_readers.h"
#include "engine/automation/controls/remote_memory.h"

namespace orba::automation {

std::vector<StatusPart> StatusBarParts(WindowHandle statusBar) {
  std::vector<StatusPart> parts;
  ControlLink bar(statusBar);
  RemoteBuffer buffer(statusBar);
  if (!buffer.ok()) return parts;
  const intptr_t count = bar.Send(SB_GETPARTS, 0, 0);
  for (intptr_t i = 0; i < count && i < 256 && bar.answers(); ++i) {
    StatusPart part;
    buffer.ClearText();
    const intptr_t length = LOWORD(bar.Send(SB_GETTEXTLENGTHW, static_cast<WPARAM>(i)));
    if (length > 0) {
      bar.SendAt(SB_GETTEXTW, static_cast<WPARAM>(i), buffer.At(RemoteBuffer::kTextOffset));
      part.text = buffer.Text();
    }
    RECT r{};
    if (bar.SendAt(SB_GETRECT, static_cast<WPARAM>(i), buffer.At(0)) && buffer.Get(r))
      part.rect = {r.left, r.top, r.right, r.bottom};
    parts.push_back(std::move(part));
  }
  return parts;
}

std::u16string ControlText(WindowHandle control) {
  ControlLink link(control);
  const intptr_t length = link.Send(WM_GETTEXTLENGTH);
  if (length <= 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const intptr_t got = link.Send(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got > 0 && got <= length ? got : 0));
  return text;
}

}  // namespace orba::automation
