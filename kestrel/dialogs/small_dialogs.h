// The small dialogs of the debugger window: translucency `TFTransp`,
// variable change `TFvarChg` and the About box `TFVer`. Each opens on top of
// every window (topmost) and is modal to its owner.
#pragma once

#include <windows.h>

#include <string>

namespace orba::kestrel {

// Control ids of the small dialogs.
namespace small_dialog_ids {
enum : WORD {
  kTranspLabel = 100, kTranspEdit, kTranspSpin, kRadioNone, kRadioDebugger, kRadioActive,
  kVarName = 110, kVarType, kVarEdit,
  kVerLabel1 = 120, kVerLabel3, kVerDate, kVerLink,
};
}  // namespace small_dialog_ids

// Translucency of the debugger window or of the active window.
class TFTransp {
 public:
  enum Mode { kNone = 0, kDebugger = 1, kActiveWindow = 2 };
  int mode = kNone;
  int level = 0;  // 0 to 240

  // Shows the dialog preset from mode and level; on OK they take the
  // choice and the result is true.
  bool ShowModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
};

// Changes the value of one variable while a script is paused.
class TFvarChg {
 public:
  std::u16string caption = u"Global/Local";
  std::u16string nameText = u"変数名";       // LblName
  std::u16string typeText = u"ポインター型";  // LblType
  std::u16string value;                    // AEdit, read back after OK

  bool ShowModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
};

// The About box.
class TFVer {
 public:
  static constexpr const char16_t* kDebuggerVersion = u"2.302";
  static constexpr const char16_t* kLanguageVersion = u"5.302";
  static constexpr const char16_t* kBuildDate = u"2017/04/18";
  // The product's web address (a setting of the build).
  static std::u16string WebAddress();

  void ShowModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace orba::kestrel
