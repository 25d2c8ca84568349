
/*
 * Builds the debugger's main window and runs its message loop. The constructor reads the settings
 * (panel sizes, run keys) and creates the options and the debug session. `Create` registers the
 * classes, makes the hidden STOP window and the main window, fits the window to the work area, and
 * then sets up file drops, the controls, the first editor tab and the layout. `Handle` dispatches
 * every window message: the splitter drags, the timers, and the private messages that come from
 * the session's calls in run_control.cpp. `Run` passes each key press to `KeyDown` before
 * dispatching it, and the window is saved and torn down in `WM_DESTROY` and the destructor.
 */
#include "kestrel/window/tfoya.h"


#include <algorithm>

#include "engine/common/message_box.h"
#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/common/startup.h"
#include "engine/platform/platform.h"
#include "kestrel/window/toolbar_images.h"

namespace orba::kestrel {
namespace {

using namespace oya_ids;

// Height of the toolbar strip; the body starts below it, and dragging the global grid's splitter
// measures its height from this line.
constexpr int kToolbarHeight = 28;
// Thickness of each of the three splitter gaps between the tabs and the right-hand panel parts.
constexpr int kSplitter = 4;
// Timer 1 runs as long as the window is shown. Timers 2 and 3 have the same values as the
// constants in run_control.cpp, which sets and kills them, while `Handle` here dispatches them.
constexpr UINT_PTR kTimerMin = 1, kTimerActvWin = 2, kTimerBreakpoints = 3;

// Reinterprets UTF-16 storage as `wchar_t`, which is 16 bits on Windows. The pointer lives only as
// long as the string it came from.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// One toolbar button: its control id, window text, tooltip text and `DebugKey` index, where -1
// means no run key and so no key suffix in the hint.
struct ButtonSpec {
  WORD id;
  const char16_t* caption;
  const char16_t* hint;
  int key;  // DebugKey, or -1
};
// The seven run buttons, left to right.
constexpr ButtonSpec kRunButtons[] = {
    {kBtnLoad, u"Load", u"Load (Alt+L)", -1},   {kBtnSave, u"Save", u"Save (Alt+S)", -1},
    {kBtnRun, u"Run", u"Run", kKeyRun},         {kBtnPause, u"Pause", u"Pause", kKeyPause},
    {kBtnStop, u"Stop", u"Stop", kKeyStop},     {kBtnStepIn, u"Step In", u"Step In", kKeyStepIn},
    {kBtnStepOver, u"Step Over", u"Step Over", kKeyStepOver},
};
// Buttons sit side by side from x=2, so the seven of them end at 2 + 7*42 = 296 pixels.
constexpr int kRunButtonWidth = 42;

TFOya* g_window = nullptr;  // the message loop's key preview reaches it

}  // namespace

// Saved ratios replace the default panel sizes; `Layout` clamps them later, so out-of-range values
// in the settings are harmless here.
TFOya::TFOya() {
  iniPath_ = DefaultSettingsFile();
  settings_ = ReadDebuggerSettings(iniPath_);
  if (settings_.ratio) {
    panelWidth_ = (*settings_.ratio)[0];
    publicHeight_ = (*settings_.ratio)[1];
    printHeight_ = (*settings_.ratio)[2];
  }
  // `debugKeys_` is the key list handed to `keyHook_.Start` and checked by `SuspendDebugKey`.
  for (int key = 0; key < kDebugKeyCount; ++key) debugKeys_[key] = settings_.KeyCode(static_cast<DebugKey>(key));
  options_ = std::make_unique<TFfontCs>(iniPath_);
  // The session gets this window as the target of its calls (`AtStatement`, `Print`, `RunEnded`
  // and so on), plus a log file in the settings folder.
  session_ = std::make_unique<DebugSession>(*this, SettingsFolder(true) + platform::PathSeparator() + u"KESTREL.LOG");
  // The new-script file in the temp folder is deleted at start, so each start begins without it.
  newScriptPath_ = TempFolder() + platform::PathSeparator() + u"_$$$_.OBX";
  platform::RemoveFile(newScriptPath_);
}

TFOya::~TFOya() {
  // The run ends before the engine goes (the window is gone by now).
  session_.reset();
  options_.reset();  // writes the editor settings
  // The font and icons made in `CreateControls` are freed here, after every control that used them
  // has gone with the window.
  if (font_) DeleteObject(font_);
  for (HICON image : buttonImages_) DestroyIcon(image);
  // `OleUninitialize` is called only when `OleInitialize` succeeded, keeping the two balanced.
  if (oleStarted_) OleUninitialize();
}

// Returns false only when the main window cannot be made; `endsLoop` decides whether `WM_DESTROY`
// posts the quit message.
bool TFOya::Create(int show, bool endsLoop) {
  endsLoop_ = endsLoop;
  INITCOMMONCONTROLSEX common{sizeof(common), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES |
                                                  ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&common);
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = WindowProc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  cls.lpszClassName = L"TFOya";
  RegisterClassExW(&cls);
  // The STOP class copies the main class but uses `DefWindowProcW`, so its window never reaches
  // `Handle`.
  WNDCLASSEXW stop = cls;
  stop.lpfnWndProc = DefWindowProcW;
  stop.lpszClassName = L"TFTeisi";
  RegisterClassExW(&stop);
  // The STOP window: a borderless window of no size, as other programs
  // know it.
  stopWindow_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"TFTeisi", L"STOP", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                cls.hInstance, nullptr);

  // Without saved values the window is 1000x700 and Windows picks the position.
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, w = 1000, h = 700;
  if (settings_.position) x = (*settings_.position)[0], y = (*settings_.position)[1];
  if (settings_.size) w = (*settings_.size)[0], h = (*settings_.size)[1];
  // Inside the desktop: not larger than it, no edge outside it.
  RECT desk;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &desk, 0);
  // Sizes are held between a minimum and the work area. For example, a saved width of 2500 on a
  // 1920-pixel work area becomes 1920, and 200 becomes 400.
  w = std::clamp(w, 400, static_cast<int>(desk.right - desk.left));
  h = std::clamp(h, 300, static_cast<int>(desk.bottom - desk.top));
  if (x != CW_USEDEFAULT) {
    // Only a saved position is clamped. For example, x=1800 with w=1000 and a right edge at 1920
    // becomes 920, so the right edge stays on screen.
    x = std::clamp(x, static_cast<int>(desk.left), static_cast<int>(desk.right) - w);
    y = std::clamp(y, static_cast<int>(desk.top), static_cast<int>(desk.bottom) - h);
  }
  // `this` travels as the create parameter; `WindowProc` stores it at `WM_NCCREATE`, so `window_`
  // is already set when this call returns.
  window_ = CreateWindowExW(WS_EX_ACCEPTFILES, L"TFOya", L"ORBA Debugger", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x,
                            y, w, h, nullptr, nullptr, cls.hInstance, this);
  if (!window_) return false;
  // Drags of other programs arrive through OLE as well (under Wine only so).
  oleStarted_ = SUCCEEDED(OleInitialize(nullptr));
  // The drop target is revoked and released in `WM_DESTROY`.
  dropTarget_ = new FileDropTarget(window_);
  RegisterDragDrop(window_, dropTarget_);
  // The controls must exist before `AddTab` and `Layout`, which look them up by id.
  CreateControls();
  // Editor 0: the unnamed new script until a file is loaded.
  AddTab(0, u"");
  UpdateTitle(u"");
  Layout();
  ShowWindow(window_, show);
  // Messages of the keyboard hook, the cross reference, drops and copies
  // reach the window from programs of another integrity level too.
  for (UINT message : {kMsgDebugKey, kMsgShowLine, static_cast<UINT>(WM_DROPFILES), static_cast<UINT>(WM_COPYDATA),
                       0x0049u})
    ChangeWindowMessageFilterEx(window_, message, MSGFLT_ALLOW, nullptr);
  return true;
}

// Every control starts at 0,0 with a size of 10x10; `Layout` gives the real positions. A font
// height of -12 asks for a 12-pixel character height.
void TFOya::CreateControls() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  font_ = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
  // Each control is a visible child whose menu handle carries its id, so `Item(id)` and
  // `WM_COMMAND` can find it; each one gets `font_`.
  auto make = [&](const wchar_t* cls, const char16_t* text, DWORD style, WORD id, DWORD ex = 0) {
    HWND control = CreateWindowExW(ex, cls, Wide(text), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, window_,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  };
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, window_,
                             nullptr, instance, nullptr);
  SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, 200);
  SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 60000);
  // `TTF_IDISHWND` makes `uId` the control's handle, and `TTF_SUBCLASS` lets the tooltip watch
  // that control's mouse messages itself.
  auto hint = [&](HWND control, const std::u16string& text) {
    static std::vector<std::u16string> texts;  // the tool keeps a pointer
    texts.push_back(text);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(Wide(texts.back()));
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  };

  // Each icon is kept in `buttonImages_` so the destructor can destroy it; every button except
  // Load starts disabled.
  for (const ButtonSpec& b : kRunButtons) {
    // A picture on the face; the name stays the window text.
    HWND button = make(L"BUTTON", b.caption, BS_PUSHBUTTON | BS_ICON | WS_TABSTOP, b.id);
    buttonImages_.push_back(MakeRunButtonImage(b.id));
    SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(buttonImages_.back()));
    std::u16string text = b.hint;
    // Only buttons with a run key get the key's text added to their hint.
    if (b.key >= 0) text += settings_.HintSuffix(static_cast<DebugKey>(b.key));
    hint(button, text);
    if (b.id != kBtnLoad) EnableWindow(button, FALSE);
  }
  HWND trace = make(L"BUTTON", u"&Trace", BS_AUTOCHECKBOX | WS_TABSTOP, kChkTrace);
  hint(trace, u"DeLay: ms");
  HWND traceEdit = make(L"EDIT", u"100", ES_NUMBER | WS_BORDER | WS_TABSTOP, kTraceEdit, 0);
  // `ES_NUMBER` would block the minus sign that the spin's lowest value needs.
  SetWindowLongPtrW(traceEdit, GWL_STYLE, GetWindowLongPtrW(traceEdit, GWL_STYLE) & ~ES_NUMBER);  // "-1" too
  hint(traceEdit, u"DeLay: ms");
  HWND spin = make(UPDOWN_CLASSW, u"", UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, kTraceSpin);
  SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(traceEdit), 0);
  // The range runs from -1 to 10000 and starts at 100. With a step of 100, going up from -1 would
  // give 99, which `TraceChanged` turns into 0.
  SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(-1), 10000);
  SendMessageW(spin, UDM_SETPOS32, 0, 100);
  UDACCEL step{0, 100};
  SendMessageW(spin, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&step));
  // The delay controls stay disabled until the Trace box is checked; `TraceChanged` enables them.
  EnableWindow(traceEdit, FALSE);
  EnableWindow(spin, FALSE);
  HWND navigation = make(WC_COMBOBOXW, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kNavigation);
  hint(navigation, u"Function&Procedure");
  HWND search = make(L"EDIT", u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kSearchEdit);
  hint(search, u"Search");
  make(L"BUTTON", u"\u25B3", BS_PUSHBUTTON, kSearchUp);
  make(L"BUTTON", u"\u25BD", BS_PUSHBUTTON, kSearchDown);
  make(L"BUTTON", u"&Script", BS_PUSHBUTTON, kBtnScript);
  make(L"BUTTON", u"&Option", BS_PUSHBUTTON, kBtnOption);
  make(L"BUTTON", u"&Help", BS_PUSHBUTTON, kBtnHelp);

  // The editors are not children of the tab control; `Layout` places them over its display area.
  make(WC_TABCONTROLW, u"", WS_CLIPSIBLINGS | TCS_MULTILINE, kTabs);
  CreateGrid(kGridPublic, u"Global");
  CreateGrid(kGridLocal, u"Local");
  make(WC_LISTBOXW, u"", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, kCallStack);
  make(L"EDIT", u"", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL | WS_BORDER,
       kPrintOut);
  // A limit of 0 lifts the edit control's default text limit; `FlushPrinted` caps the line count
  // instead.
  SendMessageW(Item(kPrintOut), EM_SETLIMITTEXT, 0, 0);
}

// Moves every control in one deferred batch. `place` skips ids that have no control and turns
// negative sizes into 0.
void TFOya::Layout() {
  if (!window_) return;
  RECT client;
  GetClientRect(window_, &client);
  const int w = client.right, h = client.bottom;
  HDWP batch = BeginDeferWindowPos(40);
  auto place = [&](WORD id, int x, int y, int cx, int cy) {
    if (HWND control = Item(id))
      batch = DeferWindowPos(batch, control, nullptr, x, y, std::max(cx, 0), std::max(cy, 0), SWP_NOZORDER);
  };
  // Toolbar.
  int x = 2;
  for (const ButtonSpec& b : kRunButtons) {
    place(b.id, x, 2, kRunButtonWidth, kToolbarHeight - 4);
    x += kRunButtonWidth;
  }
  // The Trace group starts 8 pixels after the buttons: a 56-pixel check box, a 48-pixel edit and a
  // 16-pixel spin, 128 pixels in all.
  x += 8;
  place(kChkTrace, x, 4, 56, kToolbarHeight - 8);
  place(kTraceEdit, x + 56, 3, 48, kToolbarHeight - 6);
  place(kTraceSpin, x + 104, 3, 16, kToolbarHeight - 6);
  x += 128;
  place(kNavigation, x, 3, 180, 300);
  x += 186;
  place(kSearchEdit, x, 3, 110, kToolbarHeight - 6);
  place(kSearchUp, x + 112, 2, 22, kToolbarHeight - 4);
  place(kSearchDown, x + 134, 2, 22, kToolbarHeight - 4);
  // Help, Option and Script are anchored to the right edge, 52 pixels apart.
  place(kBtnHelp, w - 54, 2, 52, kToolbarHeight - 4);
  place(kBtnOption, w - 106, 2, 52, kToolbarHeight - 4);
  place(kBtnScript, w - 158, 2, 52, kToolbarHeight - 4);

  // Right-hand panel: global grid, local grid (with the call stack under
  // it), print-out panel; the tabs take the rest.
  panelWidth_ = std::clamp(panelWidth_, 50, std::max(50, w - 100));
  // Example: a 700-pixel client height gives bodyH 672, so `printHeight_` is kept within 30..572
  // and `publicHeight_` within 30..(672 - printHeight_ - 70).
  const int top = kToolbarHeight, bodyH = h - top;
  printHeight_ = std::clamp(printHeight_, 30, std::max(30, bodyH - 100));
  publicHeight_ = std::clamp(publicHeight_, 30, std::max(30, bodyH - printHeight_ - 70));
  const int px = w - panelWidth_;
  const int tabsW = px - kSplitter;
  place(kTabs, 0, top, tabsW, bodyH);
  // Splitter rectangles are hit-tested by `StartSplitterDrag` and `WM_SETCURSOR`; index 0 is the
  // vertical gap left of the panel, 1 and 2 the horizontal ones.
  splitters_[0] = {tabsW, top, px, h};
  place(kGridPublic, px, top, panelWidth_, publicHeight_);
  splitters_[1] = {px, top + publicHeight_, w, top + publicHeight_ + kSplitter};
  const int localTop = top + publicHeight_ + kSplitter;
  const int printTop = h - printHeight_;
  const int localH = printTop - kSplitter - localTop;
  // The call stack takes a third of the local area, capped at 60 pixels; for example, localH 150
  // gives 50.
  const int stackH = std::min(60, localH / 3);
  place(kGridLocal, px, localTop, panelWidth_, localH - stackH);
  place(kCallStack, px, localTop + localH - stackH, panelWidth_, stackH);
  splitters_[2] = {px, printTop - kSplitter, w, printTop};
  place(kPrintOut, px, printTop, panelWidth_, printHeight_);
  EndDeferWindowPos(batch);

  // The editors fill the tab control's display area.
  RECT area{0, 0, tabsW, bodyH};
  // `FALSE` shrinks the rectangle to the area below the tab row. `top` is added later because
  // `area` was measured from 0, not from under the toolbar.
  TabCtrl_AdjustRect(Item(kTabs), FALSE, &area);
  // Above the tab control, which they are siblings of.
  for (TFMyEdit* editor : editors_)
    SetWindowPos(editor->Window(), HWND_TOP, area.left, top + area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOACTIVATE);
}

// Records which splitter, 0 to 2, was hit and captures the mouse so moves outside the window keep
// arriving; `WM_LBUTTONUP` resets `dragging_` to -1.
void TFOya::StartSplitterDrag(int x, int y) {
  POINT p{x, y};
  for (int i = 0; i < 3; ++i) {
    if (PtInRect(&splitters_[i], p)) {
      dragging_ = i;
      SetCapture(window_);
      return;
    }
  }
}

void TFOya::DragSplitter(int x, int y) {
  RECT client;
  GetClientRect(window_, &client);
  // Example: a 1000-pixel client width with the mouse at x=700 gives a panel width of 298;
  // `Layout` then clamps it.
  if (dragging_ == 0) panelWidth_ = client.right - x - kSplitter / 2;
  // The global grid's height is the mouse's y minus the 28-pixel toolbar.
  if (dragging_ == 1) publicHeight_ = y - kToolbarHeight;
  if (dragging_ == 2) printHeight_ = client.bottom - y - kSplitter / 2;
  Layout();
}

// Messages before `WM_NCCREATE` find no stored pointer and go to `DefWindowProcW`.
LRESULT CALLBACK TFOya::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TFOya*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TFOya*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // Clearing the pointer and `window_` makes later messages use default handling, and makes
  // `Layout` return early.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

// Handled cases return directly; cases that `break` fall through to `DefWindowProcW`.
LRESULT TFOya::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      Layout();
      return 0;
    case WM_SHOWWINDOW:
      // Only the first show fills the script menu and starts the one-second timer.
      if (wParam && !shown_) {
        shown_ = true;
        FillScriptMenu();
        SetTimer(window_, kTimerMin, 1000, nullptr);
      }
      break;
    case WM_LBUTTONDOWN:
      // Casting to `short` keeps negative coordinates when the captured mouse leaves to the left
      // or top.
      StartSplitterDrag(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_ >= 0) DragSplitter(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONUP:
      if (dragging_ >= 0) ReleaseCapture();
      dragging_ = -1;
      return 0;
    case WM_SETCURSOR:
      // Only the main window's own client area shows sizing cursors, and only over a splitter.
      if (reinterpret_cast<HWND>(wParam) == window_ && LOWORD(lParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(window_, &p);
        if (PtInRect(&splitters_[0], p)) return SetCursor(LoadCursorW(nullptr, IDC_SIZEWE)), TRUE;
        if (PtInRect(&splitters_[1], p) || PtInRect(&splitters_[2], p))
          return SetCursor(LoadCursorW(nullptr, IDC_SIZENS)), TRUE;
      }
      break;
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_NOTIFY:
      return Notify(reinterpret_cast<NMHDR*>(lParam));
    case WM_TIMER:
      // Timer 1 ticks the session and checks the files; timers 2 and 3 run only between `StartRun`
      // and `StopRun`.
      if (wParam == kTimerMin) {
        session_->TimerTick();
        WatchFiles();
      }
      if (wParam == kTimerActvWin) TranslucentForeground();
      if (wParam == kTimerBreakpoints) PushBreakpoints();
      return 0;
    case WM_DROPFILES:
      FilesDropped(reinterpret_cast<HDROP>(wParam));
      return 0;
    case kMsgFileDropped: {
      // The handler takes ownership of the string that `lParam` points to and deletes it after
      // `FileDropped`.
      std::unique_ptr<std::u16string> path(reinterpret_cast<std::u16string*>(lParam));
      FileDropped(*path);
      return 0;
    }
    case kMsgRestartRun:
      RunCommand();
      return 0;
    case kMsgDebugKey:
      // Only two `lParam` values are acted on; 260 is passed as the alt flag.
      if (lParam == 256 || lParam == 260) KeyDown(wParam, lParam == 260);
      return 0;
    case kMsgShowLine:
      // `wParam` is a 1-based line number, turned into the editor's 0-based line.
      if (TFMyEdit* editor = Editor(ActiveTab())) editor->MarkLine(static_cast<int>(wParam) - 1, true);
      return 0;
    case kMsgAtStatement: {
      // `at` points into the array of `AtStatement`, which exists only while that call's
      // `SendMessageW` waits.
      const auto* at = reinterpret_cast<const std::array<int, 5>*>(lParam);
      AtStatementOnWindow({(*at)[0], (*at)[1]}, (*at)[2] != 0, (*at)[3] != 0, (*at)[4] != 0);
      return 0;
    }
    case kMsgEngineText: {
      const auto* text = reinterpret_cast<const std::u16string*>(lParam);
      // The message box's result goes back as the result of `ShowEngineText`'s `SendMessageW`.
      return MessageBoxText(window_, *text, static_cast<unsigned>(wParam), u"ORBA - " + scriptName_);
    }
    case kMsgPrinted:
      FlushPrinted();
      return 0;
    case kMsgRunEnded:
      RunHasEnded();
      return 0;
    case kMsgSuspendKey:
      keyHook_.Suspend(wParam != 0);
      return 0;
    case WM_CLOSE:
      // When `CloseQuery` refuses, returning 0 keeps the window open.
      if (CloseQuery()) DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      // Revoking comes before releasing the target; the placement is saved while the window still
      // exists.
      RevokeDragDrop(window_);
      if (dropTarget_) dropTarget_->Release();
      dropTarget_ = nullptr;
      KillTimer(window_, kTimerMin);
      SaveWindowPlacement();
      if (stopWindow_) DestroyWindow(stopWindow_);
      // The quit message ends `Run`'s loop only when `Create` was called with `endsLoop`.
      if (endsLoop_) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// Editor notifications are ignored. Other notifications from controls are dropped unless they are
// button clicks or come from the navigation combo box, the trace edit or the call stack.
void TFOya::Command(WORD id, WORD code, HWND control) {
  if (id >= kFirstEditor && id < kFirstEditor + kMaxTabs) return;  // EN_CHANGE: the watch shows "*"
  if (control && code != BN_CLICKED && id != kNavigation && id != kTraceEdit && id != kCallStack) return;
  switch (id) {
    case kBtnLoad: LoadCommand(); return;
    case kBtnSave: SaveCommand(); return;
    case kBtnRun: RunCommand(); return;
    case kBtnPause: PauseRun(); return;
    case kBtnStop: StopRun(); return;
    case kBtnStepIn: StepCommand(StepMode::kStepIn); return;
    case kBtnStepOver: StepCommand(StepMode::kStepOver); return;
    case kChkTrace:
    case kTraceEdit:
      // The check box and the edit share `TraceChanged`; the edit counts only on `EN_CHANGE`.
      if (id == kTraceEdit && code != EN_CHANGE) return;
      TraceChanged();
      return;
    case kNavigation:
      if (code == CBN_SELCHANGE) NavigationChosen();
      if (code == CBN_DROPDOWN) {
        // As wide as the widest item.
        HWND combo = Item(kNavigation);
        HDC dc = GetDC(combo);
        HGDIOBJ old = SelectObject(dc, font_);
        int widest = 0;
        for (const lang::NavigationItem& item : navigation_) {
          SIZE size{};
          GetTextExtentPoint32W(dc, Wide(item.text), static_cast<int>(item.text.size()), &size);
          widest = std::max<int>(widest, size.cx);
        }
        SelectObject(dc, old);
        ReleaseDC(combo, dc);
        // The drop-down width is the widest item plus 6 pixels, plus a scroll bar's width when
        // there are more than 8 items.
        int width = widest + 6;
        if (navigation_.size() > 8) width += GetSystemMetrics(SM_CXVSCROLL);
        SendMessageW(combo, CB_SETDROPPEDWIDTH, width, 0);
      }
      return;
    case kSearchUp: Search(false); return;
    case kSearchDown: Search(true); return;
    case kBtnScript:
    case kBtnOption:
    case kBtnHelp: PopMenu(id); return;
    case kMenuCondition: MenuCommand(id); return;  // also reachable without the menu
    case kCallStack:
      // A function of the paused run's call stack: show its line.
      if (code == LBN_SELCHANGE) {
        HWND list = Item(kCallStack);
        const LRESULT chosen = SendMessageW(list, LB_GETCURSEL, 0, 0);
        if (chosen < 0) return;
        const LRESULT data = SendMessageW(list, LB_GETITEMDATA, chosen, 0);
        const int tab = static_cast<int>(data >> 20), line = static_cast<int>(data & 0xFFFFF);
        ShowTab(tab);
        if (TFMyEdit* editor = Editor(tab)) editor->MarkLine(line, false);
      }
      return;
    default: MenuCommand(id);
  }
}

// Returns true when the key was used. Key code 0 never matches, and a key acts only while its
// button is enabled, so keys follow the button states; Stop is checked first.
bool TFOya::KeyDown(WPARAM key, bool alt) {
  const int code = static_cast<int>(key);
  struct Binding {
    DebugKey key;
    WORD button;
  };
  for (Binding b : {Binding{kKeyStop, kBtnStop}, Binding{kKeyRun, kBtnRun}, Binding{kKeyPause, kBtnPause},
                    Binding{kKeyStepIn, kBtnStepIn}, Binding{kKeyStepOver, kBtnStepOver}}) {
    if (code != 0 && settings_.KeyCode(b.key) == code && Enabled(b.button)) {
      Command(b.button, BN_CLICKED, nullptr);
      return true;
    }
  }
  // Alt+L and Alt+S act only when Load or Save is enabled.
  if (alt && code == 'L' && Enabled(kBtnLoad)) return LoadCommand(), true;
  if (alt && code == 'S' && Enabled(kBtnSave)) return SaveCommand(), true;
  return false;
}

void TFOya::UpdateTitle(const std::u16string& status) {
  std::u16string title = u"ORBA Debugger";
  if (!scriptName_.empty()) title += u" - " + scriptName_;
  if (!status.empty()) title += u" (" + status + u")";
  SetWindowTextW(window_, Wide(title));
}

// Beeps, brings the window to the front and processes pending messages before the modal box, so
// the window is drawn behind it.
void TFOya::Notice(std::u16string_view text) {
  MessageBeep(MB_OK);
  SetForegroundWindow(window_);
  platform::SleepMs(20);
  for (int i = 0; i < 20; ++i) platform::ProcessPendingMessages();
  MessageBoxText(window_, text, kMbOk, u"ORBA Debugger");
}

// A running script is stopped first. Messages are processed until the session is inactive, then
// `RunHasEnded` joins the thread and resets the buttons, and only then is the user asked about
// unsaved work.
bool TFOya::CloseQuery() {
  if (session_->Active()) {
    session_->Stop();
    // The run's thread may wait for this window (a line to show): keep
    // answering until it has ended.
    while (session_->Active()) {
      platform::ProcessPendingMessages();
      platform::SleepMs(5);
    }
    RunHasEnded();
  }
  if (Enabled(kBtnSave) || AnyModified()) {
    const int answer = MessageBoxText(window_,
                                      Msg(u"修正中のファイルがあります。\r破棄して終了してもよろしいですか？",
                                          u"There are files in the fix.\rAre you sure you want to exit to discard?"),
                                      kMbOkCancel, u"ORBA Debugger");
    if (answer != kIdOk) return false;
  }
  return true;
}

// `rcNormalPosition` is saved, so a maximized or minimized window keeps its restored size and
// position.
void TFOya::SaveWindowPlacement() {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(window_, &placement);
  const RECT& r = placement.rcNormalPosition;
  WriteWindowPlacement(iniPath_, {static_cast<int>(r.left), static_cast<int>(r.top)},
                       {static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)},
                       {panelWidth_, publicHeight_, printHeight_});
}

// `g_window` is set only for the life of the loop; if `Create` fails, the result is 1.
int TFOya::Run(int show, const std::u16string& loadCommand) {
  g_window = this;
  if (!Create(show, true)) return 1;
  if (!loadCommand.empty()) OpenScript(loadCommand);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The window sees keys before the focused control (its run keys and
    // Alt+L, Alt+S), unless a dialog of its own is in front.
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) &&
        (message.hwnd == window_ || IsChild(window_, message.hwnd)) &&
        KeyDown(message.wParam, message.message == WM_SYSKEYDOWN))
      continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  g_window = nullptr;
  return 0;
}

// Only the first argument is used, as the script to open; the array from `CommandLineToArgvW` is
// freed with `LocalFree`.
int RunDebuggerWindow(int show) {
  StartUpCommonUnit();
  std::u16string command;
  int argc = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    if (argc > 1) command = reinterpret_cast<const char16_t*>(argv[1]);
    LocalFree(argv);
  }
  TFOya window;
  return window.Run(show, command);
}

}  // namespace orba::kestrel
