// MSGBOX, INPUT, SLCTBOX, FUKIDASI / BALLOON, POPUPMENU and LOGPRINT: the
// arguments read on the calling script thread, the window shown on the
// main thread (handed over from a worker), the result given back.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/builtin_errors.h"
#include "engine/builtins/dialogs/message_box_model.h"
#include "engine/builtins/dialogs/select_box_model.h"
#include "engine/builtins/dialogs/win32/script_windows_family.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/number_text.h"

namespace orba::builtins::dialogs {
namespace {

using lang::Value;

// Stands in for an empty coordinate when calling BoxPosition::FromArguments.
constexpr int64_t kNoPosition = -999999;

// An argument given as an empty text counts as missing.
bool Present(const BuiltinCall& call, int i) { return call.args.Given(i) && !call.args.Text(i).empty(); }

// A negative button sum or focus value raises a range error instead of being passed on.
int64_t NonNegative(const BuiltinCall& call, int i) {
  const int64_t value = call.args.Integer(i);
  if (value < 0) throw BuiltinException(kRangeCheckError);
  return value;
}

// ---- Lists (SLCTBOX from its third argument, POPUPMENU's first) ------------------

// What a list argument adds: a hash table's values, an array's elements,
// or any other value by itself (`scalar`).
struct ListArgument {
  std::vector<Value> values;
  bool scalar = false;
};

// Tries a hash table name first, then an array reference that may be a whole two-dimensional array
// or a plain value. Failed means the error was already reported, so only call.failed is set;
// Unusable reports the array message here.
bool ReadListArgument(BuiltinCall& call, const std::u16string& text, ListArgument& out) {
  if (HashTableValues(call, text, out.values)) return true;
  ArrayReference reference;
  ResolveOptions options;
  options.wholeTwoDimensional = true;
  options.scalarAllowed = true;
  switch (ResolveArrayReference(call, text, reference, options)) {
    case Resolved::Failed:
      call.failed = true;
      return false;
    case Resolved::Unusable:
      call.Error(ArrayUnspecifiedMessage(text));
      return false;
    case Resolved::Ok:
      break;
  }
  // A scalar adds its single value and is marked, so SlctBox can recognise coordinates.
  if (reference.kind == ArrayReference::Kind::Scalar) {
    out.scalar = true;
    out.values.push_back(std::move(reference.value));
    return true;
  }
  if (!ReadElements(call, reference, out.values)) {
    call.Error(ArrayUnspecifiedMessage(text));
    return false;
  }
  return true;
}

// A value with no number, or one TruncateToInt64 can't turn into a whole number, gives 0.
int64_t WholeNumber(const Value& value) {
  const std::optional<double> number = lang::ToDouble(value);
  const std::optional<int64_t> whole = number ? lang::TruncateToInt64(*number) : std::nullopt;
  return whole ? *whole : 0;
}

// Only a single numeric, non-boolean scalar qualifies; an array holding one number does not,
// because scalar stays false.
bool IsPlainNumber(const ListArgument& a) {
  return a.scalar && a.values.size() == 1 && a.values.front().IsNumeric() && !a.values.front().IsBool();
}

void AppendTexts(const ListArgument& a, std::vector<std::u16string>& texts) {
  for (const Value& v : a.values) texts.push_back(lang::ValueToText(v, lang::TextForm::Plain));
}

// ---- MSGBOX -------------------------------------------------------------------------

void MsgBox(ScriptWindowsFamily& family, BuiltinCall& call) {
  MessageBoxRequest request;
  request.text = call.args.Text(0);
  request.buttons = NonNegative(call, 1);
  // Given(2) tells whether the x argument was passed at all. An empty text in either coordinate
  // becomes kNoPosition.
  request.position = BoxPosition::FromArguments(call.args.Given(2), Present(call, 2) ? call.args.Integer(2) : kNoPosition,
                                                Present(call, 3) ? call.args.Integer(3) : kNoPosition);
  request.focus = NonNegative(call, 4);
  request.links = call.args.Integer(5) != 0;
  const int thread = call.args.ThreadNumber();
  // This is the result if the lambda never assigns one.
  int result = kButtonCancel;
  // The lambda captures the request and the result by reference, so both must outlive its run on
  // the main thread.
  family.OnMainThread(thread, [&] { result = RunMessageBox(request, family.ContextFor(thread, BoxKind::kMessage)); });
  call.result = Value::Int32(result);
}

// ---- INPUT --------------------------------------------------------------------------

void Input(ScriptWindowsFamily& family, BuiltinCall& call) {
  InputBoxRequest request;
  request.prompt = call.args.Text(0);
  request.text = call.args.Text(1);
  // The secret flag needs a third argument. A position is used only when both the fourth and fifth
  // arguments are passed.
  request.secret = call.args.Count() >= 3 && call.args.Integer(2) != 0;
  if (call.args.Count() >= 5) request.position = BoxPosition::FromArguments(true, call.args.Integer(3), call.args.Integer(4));
  const int thread = call.args.ThreadNumber();
  std::optional<std::u16string> entered;
  family.OnMainThread(thread, [&] { entered = RunInputBox(request, family.ContextFor(thread, BoxKind::kInput)); });
  // No text (Cancel, Escape, the close box or a stop) gives an empty value.
  if (!entered) {
    call.result = Value();
  } else if (lang::IsNumericText(*entered, true, false)) {
    // A number comes back as a byte text, so "+" adds two inputs.
    call.result = Value::AnsiString(std::move(*entered));
  } else {
    call.result = Value::String(std::move(*entered));
  }
}

// ---- SLCTBOX -----------------------------------------------------------------------

void SlctBox(ScriptWindowsFamily& family, BuiltinCall& call) {
  SelectBoxRequest request;
  request.kind = call.args.Integer(0);
  request.seconds = call.args.Number(1);
  std::vector<ListArgument> lists;
  // Every argument from the third on is a list. When one can't be read, the error is already
  // recorded, so the call just returns.
  for (int i = 2; i < call.args.Count(); ++i) {
    ListArgument list;
    if (!ReadListArgument(call, ArgumentSource(call, i), list)) return;
    lists.push_back(std::move(list));
  }
  size_t first = 0;
  // Two plain numbers at the front are the box's x and y. For example, SLCTBOX(k, 0, 100, 200,
  // "msg", "a") places the box at 100, 200 with the message "msg". A single leading number is
  // followed by text, so it becomes the message.
  if (lists.size() >= 2 && IsPlainNumber(lists[0]) && IsPlainNumber(lists[1])) {
    request.position =
        BoxPosition::FromArguments(true, WholeNumber(lists[0].values.front()), WholeNumber(lists[1].values.front()));
    first = 2;
  }
  std::vector<std::u16string> entries;
  for (size_t i = first; i < lists.size(); ++i) AppendTexts(lists[i], entries);
  // The first remaining text is the message, so an array's first element can serve as it.
  SelectItems items = MakeSelectItems(entries, request.kind);
  request.message = std::move(items.message);
  request.choices = std::move(items.choices);
  const int thread = call.args.ThreadNumber();
  Value result = Value::Int32(0);
  family.OnMainThread(thread, [&] { result = RunSelectBox(request, family.ContextFor(thread, BoxKind::kSelect)); });
  call.result = std::move(result);
}

// ---- FUKIDASI / BALLOON --------------------------------------------------------------

void Balloon(ScriptWindowsFamily& family, BuiltinCall& call) {
  const int thread = call.args.ThreadNumber();
  const std::u16string& text = call.args.Text(0);
  // An empty text hides this thread's balloon instead of showing one.
  if (text.empty()) {
    family.OnMainThread(thread, [&] { family.HideBalloon(thread); });
    return;
  }
  BalloonRequest request;
  request.text = text;
  // Coordinates are clamped so the cast to int stays in range.
  request.x = static_cast<int>(std::clamp<int64_t>(call.args.Integer(1), -1000000, 1000000));
  request.y = static_cast<int>(std::clamp<int64_t>(call.args.Integer(2), -1000000, 1000000));
  request.shape = call.args.Integer(3);
  const DialogLook& look = family.Look();
  const int64_t size = call.args.Integer(4);
  // Size 0 keeps the dialog font's pixel height. Any other size is in points, clamped to 6..1000
  // and converted with the screen's vertical DPI; for example, 12 points at 96 DPI give 16 pixels.
  if (size == 0) {
    request.fontPixels = look.fontPixels;
  } else {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    request.fontPixels = MulDiv(static_cast<int>(std::clamp<int64_t>(size, 6, 1000)), dpi, 72);
  }
  // An empty font name falls back to the dialog font.
  request.fontName = call.args.Text(5).empty() ? look.fontName : call.args.Text(5);
  request.colour = call.args.Integer(6);
  request.background = call.args.Integer(7);
  request.transparency = call.args.Integer(8);
  // Smoothing stays on unless a tenth argument is given as 0.
  request.smooth = !call.args.Given(9) || call.args.Integer(9) != 0;
  family.OnMainThread(thread, [&] { family.ShowBalloon(thread, request); });
}

// ---- POPUPMENU ---------------------------------------------------------------------------

void PopupMenu(ScriptWindowsFamily& family, BuiltinCall& call) {
  ListArgument list;
  if (!ReadListArgument(call, ArgumentSource(call, 0), list)) return;
  std::vector<std::u16string> texts;
  AppendTexts(list, texts);
  // The items are joined into lines: a text with line breaks is several.
  std::vector<std::u16string> items;
  // Splits at CR, LF or CRLF: "a\r\nb" gives "a" and "b", and a trailing line break adds an empty
  // item.
  for (const std::u16string& text : texts) {
    size_t start = 0;
    for (;;) {
      const size_t end = text.find_first_of(u"\r\n", start);
      items.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
      if (end == std::u16string::npos) break;
      start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
  }
  // No items, or just one empty line, gives -1 without showing a menu.
  if (items.empty() || (items.size() == 1 && items.front().empty())) {
    call.result = Value::Int32(-1);
    return;
  }
  std::optional<POINT> at;
  // Both coordinates must be non-empty; otherwise no point is passed to Run.
  if (Present(call, 1) && Present(call, 2)) {
    at = POINT{static_cast<LONG>(std::clamp<int64_t>(call.args.Integer(1), -1000000, 1000000)),
               static_cast<LONG>(std::clamp<int64_t>(call.args.Integer(2), -1000000, 1000000))};
  }
  const int thread = call.args.ThreadNumber();
  int chosen = -1;
  family.OnMainThread(thread, [&] {
    // Run gets the engine window as its owner and a test that reports when this thread must close.
    chosen = family.PopupMenu().Run(items, at, family.Window().Handle(), [&] { return family.MustClose(thread); });
  });
  call.result = Value::Int32(chosen);
  // The result is set before the error, so the error goes out with kPopupMenuFailed as the value.
  if (chosen == kPopupMenuFailed) call.Error(u"PopupMenu: Parameter Error");
}

// ---- LOGPRINT ------------------------------------------------------------------------------

void LogPrint(ScriptWindowsFamily& family, BuiltinCall& call) {
  const bool show = call.args.Integer(0) != 0;
  // Three arguments move the window and five also resize it; coordinates that are missing are
  // still clamped but go unused.
  const bool move = call.args.Count() >= 3;
  const bool size = call.args.Count() >= 5;
  auto clamp = [&](int i) { return static_cast<int>(std::clamp<int64_t>(call.args.Integer(i), -1000000, 1000000)); };
  const int x = clamp(1), y = clamp(2), width = clamp(3), height = clamp(4);
  // The window is moved and sized before Show, so it appears at its new place.
  family.OnMainThread(call.args.ThreadNumber(), [&] {
    EngineWindow& window = family.Window();
    if (move) window.MoveTo(x, y);
    if (size) window.Resize(width, height);
    window.Show(show);
  });
}

}  // namespace

void RegisterDialogFunctions(BuiltinRegistry& registry, ScriptWindowsFamily& family) {
  using Function = void (*)(ScriptWindowsFamily&, BuiltinCall&);
  // FUKIDASI and BALLOON share one function.
  const std::pair<std::u16string_view, Function> functions[] = {
      {u"MSGBOX", MsgBox},      {u"INPUT", Input},         {u"SLCTBOX", SlctBox},   {u"FUKIDASI", Balloon},
      {u"BALLOON", Balloon},    {u"POPUPMENU", PopupMenu}, {u"LOGPRINT", LogPrint},
  };
  for (const auto& [name, function] : functions)
    registry.Register(BuiltinCode(name), [&family, function = function](BuiltinCall& call) { function(family, call); });
}

}  // namespace orba::builtins::dialogs
