// TUinpBox_orba: a label, an edit field at least as wide as the label, and
// OK and Cancel. Files dropped on it go into the field: the first drop
// adds their paths (separated by TAB) to the text, each later one replaces
// the text.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "engine/builtins/dialogs/win32/boxes.h"

namespace orba::builtins::dialogs {
namespace {

constexpr int kLabelLeft = 16;
constexpr int kLabelTop = 10;
constexpr int kFieldHeight = 22;
constexpr int kMinFieldWidth = 260;
constexpr int kPanelHeight = 33;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kFieldId = 100;

// The buffer has room for the terminator, and the text is cut to the count actually copied, or to
// 0 when nothing was copied.
std::u16string TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const int got = GetWindowTextW(control, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

std::u16string DroppedPaths(HDROP drop) {
  std::u16string paths;
  // 0xFFFFFFFF asks for the file count; for each file, a first call gets the length without the
  // terminator and a second call copies the path.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::u16string path(length + 1, u'\0');
    DragQueryFileW(drop, i, reinterpret_cast<wchar_t*>(path.data()), length + 1);
    path.resize(length);
    if (i > 0) paths += u'\t';
    paths += path;
  }
  return paths;
}

class InputBoxWindow : public ScriptBox {
 public:
  InputBoxWindow(const InputBoxRequest& request, const BoxContext& context)
      : ScriptBox(L"TUinpBox_orba", context.look, context.owner), request_(request) {}
  const std::optional<std::u16string>& Result() const { return result_; }

 protected:
  void Build() override {
    const Rect& area = WorkArea();
    // The label wraps at 90 % of the work area less both margins, but never below 100; a 1920-wide
    // area gives 1728 - 32 = 1696.
    const int maxWidth = std::max(area.Width() * 9 / 10 - 2 * kLabelLeft, 100);
    const SIZE label = MeasureText(Font(), request_.prompt, maxWidth);
    // The label is cut at 60 % of the work area's height, with a minimum of 40.
    const int labelHeight = std::min<int>(label.cy, std::max(area.Height() * 6 / 10, 40));
    // The field takes the widest of the label plus 2, 260, and the caption less the margins; the
    // window adds 16 on each side.
    const int fieldWidth = std::max<int>({label.cx + 2, kMinFieldWidth, CaptionWidth() - 2 * kLabelLeft});
    const int fieldTop = kLabelTop + (request_.prompt.empty() ? 0 : labelHeight + 8);
    const int width = fieldWidth + 2 * kLabelLeft;
    // For example, a one-line prompt 16 high gives fieldTop 10 + 16 + 8 = 34 and height 34 + 22 +
    // 12 + 33 = 101.
    const int height = fieldTop + kFieldHeight + 12 + kPanelHeight;
    SetClientSize(width, height);

    if (!request_.prompt.empty()) {
      AddControl(Window(), L"STATIC", request_.prompt, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kLabelLeft, kLabelTop,
                 label.cx + 2, labelHeight, -1);
    }
    field_ = AddControl(Window(), L"EDIT", request_.text,
                        WS_TABSTOP | ES_AUTOHSCROLL | (request_.secret ? ES_PASSWORD : 0), kLabelLeft, fieldTop,
                        fieldWidth, kFieldHeight, kFieldId, WS_EX_CLIENTEDGE);
    // A limit of 0 lifts the edit control's default text limit.
    SendMessageW(field_, EM_SETLIMITTEXT, 0, 0);
    if (request_.secret) SendMessageW(field_, EM_SETPASSWORDCHAR, u'*', 0);
    // The whole initial text is selected, so typing replaces it.
    SendMessageW(field_, EM_SETSEL, 0, -1);
    const int rowWidth = 2 * kButtonWidth + kButtonGap;
    // The buttons are centred in the bottom panel: (33 - 25) / 2 = 4, so top is height - 29.
    const int top = height - kPanelHeight + (kPanelHeight - kButtonHeight) / 2;
    AddControl(Window(), L"BUTTON", u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, (width - rowWidth) / 2, top, kButtonWidth,
               kButtonHeight, IDOK);
    AddControl(Window(), L"BUTTON", u"Cancel", WS_TABSTOP, (width - rowWidth) / 2 + kButtonWidth + kButtonGap, top,
               kButtonWidth, kButtonHeight, IDCANCEL);
    SetDefaultButton(IDOK);
    SetFirstFocus(field_);
    // Lets the window receive WM_DROPFILES, which OnMessage handles.
    DragAcceptFiles(Window(), TRUE);
  }

  void OnCommand(int id, int code, HWND control) override {
    // Commands other than IDOK are ignored here.
    if (id != IDOK) return;
    result_ = TextOf(field_);
    Close();
  }

  void OnCancel() override {
    // An empty result tells RunInputBox's caller the box was cancelled.
    result_.reset();
    Close();
  }

  bool OnMessage(UINT message, WPARAM w, LPARAM l, LRESULT& result) override {
    if (message != WM_DROPFILES) return false;
    HDROP drop = reinterpret_cast<HDROP>(w);
    const std::u16string paths = DroppedPaths(drop);
    // The drop handle is released only after all paths are read.
    DragFinish(drop);
    // For example, text "a" plus a drop of x and y gives "ax\ty", and a later drop of z gives just
    // "z".
    const std::u16string text = dropped_ ? paths : TextOf(field_) + paths;
    dropped_ = true;
    SetWindowTextW(field_, Wide(text));
    result = 0;
    return true;
  }

 private:
  // Only a reference is held, so the request must outlive the box; RunInputBox keeps it for the
  // whole modal run.
  const InputBoxRequest& request_;
  HWND field_ = nullptr;
  bool dropped_ = false;
  std::optional<std::u16string> result_;
};

}  // namespace

std::optional<std::u16string> RunInputBox(const InputBoxRequest& request, const BoxContext& context) {
  InputBoxWindow box(request, context);
  // Blocks until the box closes; context.lastPlace must point to a valid place.
  box.RunModal(request.position, *context.lastPlace, context.mustClose);
  return box.Result();
}

}  // namespace orba::builtins::dialogs
