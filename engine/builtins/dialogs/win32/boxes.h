// The script's dialog windows, each run on the main thread until the user
// (or a stop) closes it: the message box TUmsgDlg_orba, the input box
// TUinpBox_orba and the selection box TUslctBox_orba. What each needs comes
// in one request; what it gives back is its result.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/builtins/dialogs/dialog_placement.h"
#include "engine/builtins/dialogs/win32/dialog_box.h"
#include "engine/lang/data/value.h"

namespace orba::builtins::dialogs {

// Where a box belongs and when it must give up.
struct BoxContext {
  DialogLook look;
  HWND owner = nullptr;                  // the engine window
  std::optional<Placed>* lastPlace = nullptr;  // this kind's last place
  std::function<bool()> mustClose;       // the run stops (or the asking worker quits)
  bool japanese = false;
};

struct MessageBoxRequest {
  std::u16string text;
  int64_t buttons = 0;  // BTN_ sum
  BoxPosition position;
  int64_t focus = 0;    // BTN_ value of the button with the focus
  bool links = false;
};
// The BTN_ value of the button pressed; BTN_CANCEL for Escape, the close
// box or a stop.
int RunMessageBox(const MessageBoxRequest& request, const BoxContext& context);

struct InputBoxRequest {
  std::u16string prompt;
  std::u16string text;  // the field's default
  bool secret = false;
  BoxPosition position;
};
// The field's text, or nothing for Cancel, Escape, the close box or a stop.
std::optional<std::u16string> RunInputBox(const InputBoxRequest& request, const BoxContext& context);

struct SelectBoxRequest {
  int64_t kind = 0;      // SLCT_ sum
  double seconds = 0;    // > 0: the box closes by itself after this time
  BoxPosition position;
  std::u16string message;
  std::vector<std::u16string> choices;
};
// The result in the form `kind` asks for (select_box_model.h).
lang::Value RunSelectBox(const SelectBoxRequest& request, const BoxContext& context);

}  // namespace orba::builtins::dialogs
