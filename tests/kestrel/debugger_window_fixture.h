// The debugger window "ORBA Debugger" hosted in the test process: a script
// that includes another file, and what a person sees and does (tabs, grids,
// the print-out panel, button presses, gutter clicks).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/window/tfoya.h"
#include "tests/kestrel/gui_support.h"

namespace orba::kestrel::testing {

inline constexpr std::string_view kMainScript =
    "CALL dbg_lib.obx\r\n"      // 0
    "PUBLIC G = 5\r\n"          // 1
    "A = 10\r\n"                // 2
    "B = TWICE(A)\r\n"          // 3
    "PRINT \"B=\" + B\r\n"      // 4
    "PRINT \"G=\" + G\r\n";     // 5
inline constexpr std::string_view kLibScript =
    "FUNCTION TWICE(X)\r\n"     // 0
    "  Y = X * 2\r\n"           // 1
    "  RESULT = Y\r\n"          // 2
    "FEND\r\n";                 // 3
// A script that never ends by itself.
inline constexpr std::string_view kEndlessScript = "WHILE TRUE\r\n  X = 1\r\nWEND\r\n";

std::vector<std::u16string> TabCaptions(HWND tabs);
// Rows of a grid as "name=value".
std::vector<std::u16string> GridRows(HWND grid);
bool Has(const std::vector<std::u16string>& rows, std::u16string_view row);

class DebuggerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new window in place of the one there is (it reads the program
  // folder's DbgScript when shown).
  void OpenWindow();
  void CloseWindow();

  HWND Item(WORD id) const { return GetDlgItem(window, id); }
  HWND Editor(int tab) const { return GetDlgItem(window, oya_ids::kFirstEditor + tab); }
  int ActiveTab() const;
  int CurrentLine(int tab) const;
  std::u16string Printed() const { return WindowText(Item(oya_ids::kPrintOut)); }
  bool Enabled(WORD id) const { return IsWindowEnabled(Item(id)) != FALSE; }
  void Press(WORD id);
  bool Open(const std::u16string& command) { return oya->OpenScript(command); }
  // A click in the gutter of the tab's editor at `line` (as a person sets
  // a breakpoint).
  void ClickGutter(int tab, int line);
  int LineHeight(int tab) const;
  // Run (or Step In, ...) and wait until the run stands paused at `line`
  // of `tab`, or has ended. (Generous limits: the waits end as soon as the
  // state is reached.)
  bool PausedAt(int tab, int line, int timeoutMs = 20000);
  bool RunEnded(int timeoutMs = 20000);
  bool RunToPause(WORD button, int tab, int line) {
    Press(button);
    return PausedAt(tab, line);
  }
  // Run to the end: what the run printed.
  std::u16string RunToEnd() {
    Press(oya_ids::kBtnRun);
    return RunEnded() ? Printed() : u"(the run did not end)";
  }
  // A script file `name` in the test's folder with `text`, opened.
  bool OpenText(std::u16string_view name, std::string_view text) {
    WriteFileBytes(dir / name, text);
    return Open(dir / name);
  }

  TempDir dir;
  std::unique_ptr<TFOya> oya;
  HWND window = nullptr;
};

}  // namespace orba::kestrel::testing
