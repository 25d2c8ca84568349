// TUslctBox_orba: a scrolling area with the message and the choice
// controls one under another, a bottom panel with one OK button (137 × 25,
// the default), and, when the box closes by itself, a thin progress bar at
// the very bottom that a 200 ms timer empties.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "engine/builtins/dialogs/select_box_model.h"
#include "engine/builtins/dialogs/win32/boxes.h"

namespace orba::builtins::dialogs {
namespace {

constexpr int kMargin = 10;
constexpr int kGap = 4;
// The 33-pixel panel centres the 25-pixel OK button with (33 - 25) / 2 = 4 pixels above and below
// it.
constexpr int kPanelHeight = 33;
constexpr int kOkWidth = 137;
constexpr int kOkHeight = 25;
constexpr int kProgressHeight = 6;
// Each 200 ms tick takes 200 from leftMs_ and moves the progress bar down by the same amount.
constexpr int kTickMs = 200;
constexpr UINT_PTR kTimerId = 1;
constexpr int kButtonHeight = 25;
constexpr int kCheckHeight = 20;
// A list is never shorter than this, even with few items or little room left on the screen.
constexpr int kMinListHeight = 100;
// Beyond this many choices, check boxes, radio buttons and buttons would
// make a window too long to use (and too many windows): the choices are
// offered in a list instead, with the same results.
constexpr size_t kMaxChoiceControls = 500;

// Control identifiers of the choice groups; a control's choice is in its
// user data.
enum Group : int { kGroupButton = 10, kGroupCheck = 11, kGroupRadio = 12, kGroupDropDown = 13, kGroupList = 14 };

constexpr wchar_t kAreaClass[] = L"TUslctBox_orba_area";

// The scrolling area: its commands go to the box; it scrolls its controls.
LRESULT CALLBACK AreaProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  // The choice controls are children of the area, not of the box, so their commands and
  // notifications are passed up for the box to handle.
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
      return SendMessageW(GetParent(window), message, w, l);
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: {
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_ALL;
      GetScrollInfo(window, SB_VERT, &info);
      int position = info.nPos;
      if (message == WM_MOUSEWHEEL) {
        // One wheel notch (120) scrolls 40 pixels; the integer division drops smaller deltas, so a
        // delta of 60 moves nothing.
        position -= GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * 40;
      } else {
        switch (LOWORD(w)) {
          case SB_LINEUP: position -= 20; break;
          case SB_LINEDOWN: position += 20; break;
          case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
          case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: position = info.nTrackPos; break;
          case SB_TOP: position = info.nMin; break;
          case SB_BOTTOM: position = info.nMax; break;
          default: break;
        }
      }
      // The largest position is nMax - nPage + 1, the one that shows the bottom: nMax 500 with a
      // 300-pixel page gives 201; the outer max keeps the range valid when the page is larger than
      // the content.
      position = std::clamp(position, info.nMin, std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1));
      if (position != info.nPos) {
        // Children move by old minus new position, so scrolling from 0 to 40 shifts every control
        // 40 pixels up.
        ScrollWindowEx(window, 0, info.nPos - position, nullptr, nullptr, nullptr, nullptr,
                       SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        info.fMask = SIF_POS;
        info.nPos = position;
        SetScrollInfo(window, SB_VERT, &info, TRUE);
      }
      // Handled even when nothing moved, so wheel messages are not passed on to DefWindowProcW.
      return 0;
    }
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

void RegisterAreaClass() {
  RegisterBoxClass(kAreaClass, AreaProcedure);
}

class SelectBoxWindow : public ScriptBox {
 public:
  SelectBoxWindow(const SelectBoxRequest& request, const BoxContext& context)
      : ScriptBox(L"TUslctBox_orba", context.look, context.owner), request_(request) {}
  const lang::Value& Result() const { return result_; }

 protected:
  void Build() override {
    RegisterAreaClass();
    const Rect& area = WorkArea();
    // The box may take 90% of the work area but at least 200 × 150, e.g. 1728 pixels wide on a
    // 1920-pixel work area.
    const int maxWidth = std::max(area.Width() * 9 / 10, 200);
    const int maxHeight = std::max(area.Height() * 9 / 10, 150);
    const size_t count = request_.choices.size();

    int64_t kind = request_.kind;
    const bool tooMany = count > kMaxChoiceControls;
    // With more than 500 choices, buttons, check boxes and radio buttons give way to one list; a
    // drop-down is kept.
    if (tooMany && (kind & (kSelectButtons | kSelectChecks | kSelectRadios))) {
      kind = (kind & ~(kSelectButtons | kSelectChecks | kSelectRadios)) | kSelectList;
    }
    // Such a list allows a single pick unless the request had check boxes or a list: 600 radios
    // give a single-pick list, 600 check boxes an extended-selection one.
    singleList_ = tooMany && !(request_.kind & (kSelectChecks | kSelectList));

    const int widest = WidestText(Font(), request_.choices);
    const int glyph = GetSystemMetrics(SM_CXMENUCHECK) + 6;
    // Room for the widest text plus 20, and for the check mark and 6 pixels more when there are
    // check boxes or radio buttons.
    const int controlWidth = widest + 20 + ((kind & (kSelectChecks | kSelectRadios)) ? glyph : 0);
    const SIZE label = MeasureText(Font(), request_.message, maxWidth - 2 * kMargin - 20);
    // The content is as wide as the widest of the controls, the message, the OK button plus 10 and
    // the caption, within the box's maximum; the vertical scroll bar's width is always reserved
    // beside it.
    int contentWidth = std::max({controlWidth, request_.message.empty() ? 0 : static_cast<int>(label.cx) + 2,
                                 kOkWidth + 10, CaptionWidth() - 2 * kMargin - GetSystemMetrics(SM_CXVSCROLL)});
    contentWidth = std::min(contentWidth, maxWidth - 2 * kMargin - GetSystemMetrics(SM_CXVSCROLL));
    const int width = contentWidth + 2 * kMargin + GetSystemMetrics(SM_CXVSCROLL);
    const int bottom = kPanelHeight + (request_.seconds > 0 ? kProgressHeight : 0);

    // The area starts 10 pixels high; its height is set once the controls have been laid out.
    area_ = CreateWindowExW(WS_EX_CONTROLPARENT, kAreaClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                            width, 10, Window(), nullptr, GetModuleHandleW(nullptr), nullptr);
    int y = kMargin;
    if (!request_.message.empty()) {
      AddControl(area_, L"STATIC", request_.message, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kMargin, y, contentWidth,
                 label.cy, -1);
      y += label.cy + 2 * kGap;
    }
    auto addGroup = [&](Group group, const wchar_t* className, DWORD style, int height) {
      for (size_t i = 0; i < count; ++i) {
        // WS_GROUP on the first control of a group starts a new arrow-key group; the user data
        // holds the choice's index, which Chosen and OnCommand read back.
        const DWORD first = (i == 0 ? WS_GROUP : 0);
        HWND control = AddControl(area_, className, request_.choices[i], WS_TABSTOP | style | first, kMargin, y,
                                  controlWidth, height, group);
        // Adding stops at the first control that cannot be made; later choices then get no
        // control.
        if (!control) break;
        SetWindowLongPtrW(control, GWLP_USERDATA, static_cast<LONG_PTR>(i));
        controls_.push_back(control);
        y += height + kGap;
      }
      y += kGap;
    };
    if (kind & kSelectButtons) addGroup(kGroupButton, L"BUTTON", BS_PUSHBUTTON, kButtonHeight);
    if (kind & kSelectChecks) addGroup(kGroupCheck, L"BUTTON", BS_AUTOCHECKBOX, kCheckHeight);
    if (kind & kSelectRadios) addGroup(kGroupRadio, L"BUTTON", BS_AUTORADIOBUTTON, kCheckHeight);
    if (kind & kSelectDropDown) {
      // The 240 pixels include the dropped list; GetWindowRect then gives the closed box's real
      // height for the next y.
      dropDown_ = AddControl(area_, WC_COMBOBOXW, u"", WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, kMargin,
                             y, controlWidth + GetSystemMetrics(SM_CXVSCROLL), 240, kGroupDropDown);
      for (const std::u16string& choice : request_.choices)
        SendMessageW(dropDown_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(choice)));
      RECT r{};
      GetWindowRect(dropDown_, &r);
      y += (r.bottom - r.top) + 2 * kGap;
    }
    if (kind & kSelectList) {
      const DWORD selection = singleList_ ? 0 : LBS_EXTENDEDSEL;
      list_ = AddControl(area_, WC_LISTBOXW, u"",
                         WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | selection, kMargin, y,
                         contentWidth, kMinListHeight, kGroupList, WS_EX_CLIENTEDGE);
      // Redraw is off while the items are added, so the list repaints once.
      SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
      for (const std::u16string& choice : request_.choices)
        SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(choice)));
      SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
      const int itemHeight = static_cast<int>(SendMessageW(list_, LB_GETITEMHEIGHT, 0, 0));
      // As long as its items need, within what the screen leaves below the
      // controls above it.
      const int wanted = std::clamp(static_cast<int>(count) * itemHeight + 6, kMinListHeight,
                                    std::max(kMinListHeight, maxHeight - bottom - y - kMargin - kGap));
      SetWindowPos(list_, nullptr, 0, 0, contentWidth, wanted, SWP_NOMOVE | SWP_NOZORDER);
      y += wanted + 2 * kGap;
    }
    // Takes back the trailing gap of the last group and adds the margin below the content.
    const int contentHeight = y + kMargin - kGap;
    const int areaHeight = std::min(contentHeight, maxHeight - bottom);
    const int height = areaHeight + bottom;
    SetClientSize(width, height);
    SetWindowPos(area_, nullptr, 0, 0, width, areaHeight, SWP_NOZORDER);
    // The style change takes effect only after SWP_FRAMECHANGED; with nMin 0, nMax contentHeight
    // and page areaHeight, the highest position is contentHeight - areaHeight + 1.
    if (contentHeight > areaHeight) {
      SetWindowLongPtrW(area_, GWL_STYLE, GetWindowLongPtrW(area_, GWL_STYLE) | WS_VSCROLL);
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      info.nMax = contentHeight;
      info.nPage = static_cast<UINT>(areaHeight);
      SetScrollInfo(area_, SB_VERT, &info, TRUE);
      SetWindowPos(area_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }

    // OK sits centred in the panel directly under the area, and is the default button.
    HWND ok = AddControl(Window(), L"BUTTON", u"OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, (width - kOkWidth) / 2,
                         areaHeight + (kPanelHeight - kOkHeight) / 2, kOkWidth, kOkHeight, IDOK);
    SetDefaultButton(IDOK);
    // Focus goes to the first choice control, else the drop-down, else the list, else OK.
    SetFirstFocus(!controls_.empty() ? controls_.front() : dropDown_ ? dropDown_ : list_ ? list_ : ok);
    if (request_.seconds > 0) {
      // The time is capped at 2e9 ms so it fits an int; 1.5 seconds give 1500.
      totalMs_ = static_cast<int>(std::min(request_.seconds * 1000.0, 2.0e9));
      leftMs_ = totalMs_;
      progress_ = AddControl(Window(), PROGRESS_CLASSW, u"", PBS_SMOOTH, 0, height - kProgressHeight, width,
                             kProgressHeight, -1);
      SendMessageW(progress_, PBM_SETRANGE32, 0, totalMs_);
      SendMessageW(progress_, PBM_SETPOS, totalMs_, 0);
      SetTimer(Window(), kTimerId, kTickMs, nullptr);
    }
  }

  void OnCommand(int id, int code, HWND control) override {
    if (id == IDOK) {
      Finish(Chosen());
      return;
    }
    // A choice button answers at once.
    if (id == kGroupButton && code == BN_CLICKED && control)
      Finish({static_cast<int>(GetWindowLongPtrW(control, GWLP_USERDATA))});
  }

  // Cancelling answers with no choices at all.
  void OnCancel() override { Finish({}); }

  bool OnMessage(UINT message, WPARAM w, LPARAM l, LRESULT& result) override {
    // 1500 ms closes on the eighth tick (1500 - 1600 = -100); the bar is held at 0, and a timeout
    // answers 0 rather than going through SelectResult.
    if (message != WM_TIMER || w != kTimerId) return false;
    leftMs_ -= kTickMs;
    SendMessageW(progress_, PBM_SETPOS, std::max(leftMs_, 0), 0);
    if (leftMs_ <= 0) {
      KillTimer(Window(), kTimerId);
      result_ = lang::Value::Int32(0);
      Close();
    }
    result = 0;
    return true;
  }

 private:
  // Collects checked boxes and radios, the drop-down's selection and the list's selections;
  // buttons are skipped because they answer at once, and sort plus unique leaves each index once,
  // in rising order.
  std::vector<int> Chosen() const {
    std::vector<int> chosen;
    for (HWND control : controls_) {
      const int group = GetDlgCtrlID(control);
      if ((group == kGroupCheck || group == kGroupRadio) &&
          SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
        chosen.push_back(static_cast<int>(GetWindowLongPtrW(control, GWLP_USERDATA)));
    }
    if (dropDown_) {
      const LRESULT at = SendMessageW(dropDown_, CB_GETCURSEL, 0, 0);
      if (at != CB_ERR) chosen.push_back(static_cast<int>(at));
    }
    if (list_) {
      const LRESULT n = SendMessageW(list_, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < n; ++i)
        if (SendMessageW(list_, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) chosen.push_back(static_cast<int>(i));
    }
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    return chosen;
  }

  void Finish(const std::vector<int>& chosen) {
    KillTimer(Window(), kTimerId);
    // The request's own kind is passed, not the kind Build may have turned into a list, so the
    // answer has the same form either way.
    result_ = SelectResult(request_.kind, request_.choices, chosen);
    Close();
  }

  const SelectBoxRequest& request_;
  HWND area_ = nullptr;
  std::vector<HWND> controls_;
  HWND dropDown_ = nullptr;
  HWND list_ = nullptr;
  HWND progress_ = nullptr;
  bool singleList_ = false;
  int totalMs_ = 0;
  int leftMs_ = 0;
  lang::Value result_ = lang::Value::Int32(0);
};

}  // namespace

// The box keeps a reference to request, which lives until RunModal returns; the place where the
// box closed goes into *context.lastPlace.
lang::Value RunSelectBox(const SelectBoxRequest& request, const BoxContext& context) {
  SelectBoxWindow box(request, context);
  box.RunModal(request.position, *context.lastPlace, context.mustClose);
  return box.Result();
}

}  // namespace orba::builtins::dialogs
