// The image built-ins: CHKIMG (find a picture on the screen), SAVEIMG (save
// a capture to a file or the clipboard) and PEEKCOLOR (one pixel's colour).
// The images CHKIMG loads stay in a cache of this family until the run
// ends.
#include <memory>
#include <new>

#include "engine/automation/direct_input.h"
#include "engine/automation/images/screen_images.h"
#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/automation/automation_family.h"
#include "engine/common/message_language.h"
#include "engine/common/utf.h"
#include "engine/images/image_cache.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/variable_store.h"

namespace orba::builtins {
namespace {

using automation::AutomationState;

class ImageFamily : public BuiltinFamily {
 public:
  images::ImageCache& cache() { return cache_; }
  void EndOfRun() override { cache_.Clear(); }

 private:
  images::ImageCache cache_;
};

// A message the user may answer by going on (inside a TRY it is caught
// like an error).
void Warn(BuiltinCall& call, const std::u16string& text) {
  if (!call.engine.ReportErrorAskAbort(call.context.frame, text)) call.failed = true;
}

// A coordinate argument; omitted (or not a number) gives nothing.
std::optional<int64_t> Coordinate(const ArgumentFrame& args, int i) {
  if (!args.Given(i) || !args.IsNumber(i)) return std::nullopt;
  return args.Integer(i);
}

// CHKIMG (file, transparency, x1, y1, x2, y2, number, mask)
void ChkImg(AutomationState& state, images::ImageCache& cache, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  const int64_t mask = args.Integer(7);
  if (mask >= 0xFFFFFF) {
    call.Error(Msg(u"CHKIMG: 第8引数の値が間違っています", u"CHKIMG: Value of the 8 argument is wrong"));
    return;
  }
  state.host().SleepMs(4);
  automation::PumpRounds(state.host(), 10);

  automation::ChkImgArgs chk;
  chk.file = args.Text(0);
  chk.transparency = args.Integer(1);
  chk.x1 = Coordinate(args, 2);
  chk.y1 = Coordinate(args, 3);
  chk.x2 = Coordinate(args, 4);
  chk.y2 = Coordinate(args, 5);
  chk.number = args.Integer(6) == 0 ? 1 : args.Integer(6);
  chk.tolerance = mask > 0 ? static_cast<uint32_t>(mask) : 0;
  const bool all = chk.number < 0;

  call.result = all ? IntegerValue(0) : lang::Value::Boolean(false);
  lang::THensuFmt& frame = call.context.frame;
  frame.imageX = frame.imageY = -999999;
  lang::VariableStore& store = call.context.store;
  store.ResetArray(u"ALL_IMG_X", frame);
  store.ResetArray(u"ALL_IMG_Y", frame);

  // A failure inside the capture or the search (memory) is CHKIMG's own
  // warning, which the user may go on from.
  automation::ChkImgOutcome outcome;
  try {
    outcome = automation::ChkImg(state, cache, args.ThreadNumber(), chk);
  } catch (const std::bad_alloc&) {
    Warn(call, u"CHKIMG: error: " + Msg(u"メモリが足りません", u"Out of memory"));
    return;
  } catch (const std::exception& e) {
    Warn(call, u"CHKIMG: error: " + Utf8ToUtf16(e.what()));
    return;
  }
  switch (outcome.status) {
    case automation::ChkImgStatus::kWindowMissing: return;
    case automation::ChkImgStatus::kCaptureFailed:
      Warn(call, Msg(u"CHKIMG: 画像取得、またはリソース確保の失敗",
                     u"CHKIMG: Image acquisition, or failure of resource reservation"));
      return;
    case automation::ChkImgStatus::kFileMissing: Warn(call, u"Not found: " + outcome.path); return;
    case automation::ChkImgStatus::kNotABitmap: call.Error(u"It is the BMP file incorrect: " + outcome.path); return;
    case automation::ChkImgStatus::kUnusableImage:
      Warn(call, Msg(u"CHKIMG: フォーマット違い(BMPでない)、もしくはリソースを確保できません",
                     u"CHKIMG: It is not BMP, or resource cannot be acquired"));
      return;
    case automation::ChkImgStatus::kSearched:
    case automation::ChkImgStatus::kHitOverflow: break;
  }
  const auto& hits = outcome.hits;
  if (!hits.empty()) {
    frame.imageX = hits.back().x;
    frame.imageY = hits.back().y;
  }
  if (all) {
    for (const images::Hit& hit : hits) {
      store.AppendToArray(u"ALL_IMG_X", IntegerValue(hit.x), frame);
      store.AppendToArray(u"ALL_IMG_Y", IntegerValue(hit.y), frame);
    }
    call.result = IntegerValue(static_cast<int64_t>(hits.size()));
  } else {
    call.result = lang::Value::Boolean(static_cast<int64_t>(hits.size()) == chk.number);
  }
  if (outcome.status == automation::ChkImgStatus::kHitOverflow) {
    const std::u16string limit = u"4096";
    Warn(call, Msg(u"CHKIMG: HIT数が最大値(" + limit + u")を超えました",
                   u"CHKIMG: Number of Hit exceeded maximum value: " + limit));
  }
}

// SAVEIMG (file, id, x, y, width, height, area, format, source)
void SaveImg(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  automation::SaveImgArgs save;
  save.file = args.Text(0);
  save.id = Coordinate(args, 1);
  save.x = Coordinate(args, 2);
  save.y = Coordinate(args, 3);
  save.width = args.Integer(4);
  save.height = args.Integer(5);
  save.area = args.Integer(6);
  save.format = args.Integer(7);
  save.source = args.Integer(8);
  const automation::SaveImgOutcome outcome = automation::SaveImg(state, args.ThreadNumber(), save);
  if (outcome.status == automation::SaveImgStatus::kSaveFailed)
    Warn(call, Msg(u"SAVEIMG：ファイル保存できませんでした ", u"SAVEIMG: File couldn't be saved. ") + outcome.file);
}

// PEEKCOLOR (x, y, kind, clipboard)
void PeekColor(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  call.result = IntegerValue(automation::PeekColor(state, args.ThreadNumber(), args.Integer(0), args.Integer(1),
                                                   args.Integer(2), args.Integer(3) == 1));
}

}  // namespace

void RegisterImageFunctions(BuiltinRegistry& registry, AutomationFamily& family) {
  ImageFamily& images = registry.AddFamily(std::make_unique<ImageFamily>());
  AutomationState& state = family.state();
  registry.Register(BuiltinCode(u"CHKIMG"), [&state, &images](BuiltinCall& call) { ChkImg(state, images.cache(), call); });
  RegisterOnState(registry, family, {{u"SAVEIMG", SaveImg}, {u"PEEKCOLOR", PeekColor}});
}

}  // namespace orba::builtins
