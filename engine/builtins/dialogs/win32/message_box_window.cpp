// TUmsgDlg_orba: a label at (16, 10) and a bottom panel 33 pixels high
// with the buttons (75 × 25) centred in it, in the fixed order.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "engine/builtins/dialogs/message_box_model.h"
#include "engine/builtins/dialogs/win32/boxes.h"

namespace orba::builtins::dialogs {
namespace {

constexpr int kLabelLeft = 16;
constexpr int kLabelTop = 10;
constexpr int kPanelHeight = 33;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kMinClientWidth = 240;
constexpr int kMinClientHeight = 100;
constexpr int kLabelId = 100;

class MessageBoxWindow : public ScriptBox {
 public:
  MessageBoxWindow(const MessageBoxRequest& request, const BoxContext& context)
      : ScriptBox(L"TUmsgDlg_orba", context.look, context.owner), request_(request), japanese_(context.japanese) {}
  int Result() const { return result_; }

 protected:
  void Build() override {
    const std::vector<MessageButton> buttons = MessageBoxButtons(request_.buttons);
    std::u16string shown = MessageBoxText(request_.text);
    std::u16string markup;
    // With links, `shown` holds the plain text for measuring, and `markup` wraps each link run in
    // an anchor whose href is its own text.
    if (request_.links) {
      shown.clear();
      for (const TextRun& run : SplitLinks(MessageBoxText(request_.text))) {
        shown += run.text;
        markup += run.link ? u"<a href=\"" + run.text + u"\">" + run.text + u"</a>" : run.text;
      }
    }
    // The label wraps at 90 % of the screen and is cut at 90 % of its height.
    const Rect& area = WorkArea();
    const int maxLabelWidth = std::max(area.Width() * 9 / 10 - 2 * kLabelLeft, 100);
    // For a work area 1080 high: 972 - 33 - 20 - 40 = 879 pixels of label at most.
    const int maxLabelHeight = std::max(area.Height() * 9 / 10 - kPanelHeight - 2 * kLabelTop - 40, 40);
    const SIZE label = MeasureText(Font(), shown, maxLabelWidth);
    const int labelWidth = label.cx + 2;
    const int labelHeight = std::min<int>(label.cy, maxLabelHeight);

    const int count = static_cast<int>(buttons.size());
    // For example, three buttons give 3 × 75 + 2 × 8 = 241.
    const int rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    const int width = std::max({labelWidth + 2 * kLabelLeft, rowWidth + 20, kMinClientWidth, CaptionWidth()});
    // For example, a label 40 high gives max(40 + 33 + 32, 100) = 105.
    const int height = std::max(labelHeight + kPanelHeight + 32, kMinClientHeight);
    SetClientSize(width, height);

    if (request_.links) {
      INITCOMMONCONTROLSEX init{sizeof(init), ICC_LINK_CLASS};
      InitCommonControlsEx(&init);
      label_ = AddControl(Window(), WC_LINK, markup, 0, kLabelLeft, kLabelTop, labelWidth, labelHeight, kLabelId);
    }
    // When the link control could not be made, label_ is still null and a static label is used
    // instead.
    if (!label_) {
      label_ = AddControl(Window(), L"STATIC", shown, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kLabelLeft, kLabelTop,
                          labelWidth, labelHeight, kLabelId);
    }

    // With a focus button none of Yes, No, OK, Cancel is the default.
    const bool focusGiven = request_.focus != 0;
    int left = (width - rowWidth) / 2;
    const int top = height - kPanelHeight + (kPanelHeight - kButtonHeight) / 2;
    for (MessageButton b : buttons) {
      // Only when no focus button is requested, the first of Yes, No, OK or Cancel in button order
      // becomes the default.
      const bool isDefault = !focusGiven && defaultId_ == 0 &&
                             (b == kButtonYes || b == kButtonNo || b == kButtonOk || b == kButtonCancel);
      HWND button = AddControl(Window(), L"BUTTON", MessageButtonCaption(b, japanese_),
                               WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), left, top, kButtonWidth,
                               kButtonHeight, b);
      if (isDefault) {
        defaultId_ = b;
        SetDefaultButton(b);
        SetFirstFocus(button);
      }
      if (focusGiven && request_.focus == b) SetFirstFocus(button);
      // The button values are ORed into a mask that OnCommand and the focus check below test
      // against.
      shownButtons_ |= b;
      if (!firstButton_) firstButton_ = button;
      left += kButtonWidth + kButtonGap;
    }
    // A requested focus button that is not shown gives the focus to the first button.
    if (focusGiven && !(shownButtons_ & request_.focus)) SetFirstFocus(firstButton_);
    if (!focusGiven && defaultId_ == 0) SetFirstFocus(firstButton_);
  }

  void OnCommand(int id, int code, HWND control) override {
    // Enter without a default button comes as IDOK: only a shown OK counts.
    if ((shownButtons_ & id) == 0 || code != BN_CLICKED) return;
    result_ = id;
    Close();
  }

  void OnCancel() override {
    // Escape or the close box yields Cancel, even when no Cancel button is shown.
    result_ = kButtonCancel;
    Close();
  }

  bool OnMessage(UINT message, WPARAM w, LPARAM l, LRESULT& result) override {
    if (message != WM_NOTIFY) return false;
    const auto* header = reinterpret_cast<const NMHDR*>(l);
    // Only a click or Enter on the link label is handled; every other notification goes on
    // unhandled.
    if (header->hwndFrom != label_ || (header->code != NM_CLICK && header->code != NM_RETURN)) return false;
    const auto* link = reinterpret_cast<const NMLINK*>(l);
    // The shell opens the link's href, which is the link's own text.
    ShellExecuteW(Window(), L"open", link->item.szUrl, nullptr, nullptr, SW_SHOWNORMAL);
    result = 0;
    return true;
  }

 private:
  const MessageBoxRequest& request_;
  const bool japanese_;
  HWND label_ = nullptr;
  HWND firstButton_ = nullptr;
  int defaultId_ = 0;
  int shownButtons_ = 0;
  // A box closed without a choice reports Cancel.
  int result_ = kButtonCancel;
};

}  // namespace

int RunMessageBox(const MessageBoxRequest& request, const BoxContext& context) {
  MessageBoxWindow box(request, context);
  box.RunModal(request.position, *context.lastPlace, context.mustClose);
  return box.Result();
}

}  // namespace orba::builtins::dialogs
