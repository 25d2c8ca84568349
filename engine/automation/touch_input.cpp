#include "engine/automation/touch_input.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace orba::automation {
namespace {

using InitializeFn = BOOL(WINAPI*)(UINT32, DWORD);
using InjectFn = BOOL(WINAPI*)(UINT32, const POINTER_TOUCH_INFO*);

// The system's touch injection, looked up at run time: older systems (and
// Wine) do not have it.
struct TouchApi {
  InitializeFn initialize = nullptr;
  InjectFn inject = nullptr;
};

const TouchApi& Api() {
  static const TouchApi api = [] {
    TouchApi a;
    if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
      a.initialize = reinterpret_cast<InitializeFn>(reinterpret_cast<void*>(GetProcAddress(user, "InitializeTouchInjection")));
      a.inject = reinterpret_cast<InjectFn>(reinterpret_cast<void*>(GetProcAddress(user, "InjectTouchInput")));
    }
    return a;
  }();
  return api;
}

// Touch injection is initialised once per process for two contacts.
bool InitialiseOnce() {
  static const bool ready = [] {
    const TouchApi& api = Api();
    return api.initialize && api.inject && api.initialize(2, TOUCH_FEEDBACK_NONE);
  }();
  return ready;
}

POINTER_TOUCH_INFO Contact(int index, int x, int y, POINTER_FLAGS flags) {
  POINTER_TOUCH_INFO info{};
  info.pointerInfo.pointerType = PT_TOUCH;
  info.pointerInfo.pointerId = static_cast<UINT32>(index);
  info.pointerInfo.ptPixelLocation = {x, y};
  info.pointerInfo.pointerFlags = flags;
  info.touchFlags = TOUCH_FLAG_NONE;
  info.touchMask = TOUCH_MASK_CONTACTAREA | TOUCH_MASK_ORIENTATION | TOUCH_MASK_PRESSURE;
  info.rcContact = {x - 2, y - 2, x + 2, y + 2};
  info.orientation = 90;
  info.pressure = 32000;
  return info;
}

class Injector {
 public:
  explicit Injector(bool available) : available_(available) {}
  void Inject(int count, const POINTER_TOUCH_INFO* infos) {
    if (available_ && !Api().inject(static_cast<UINT32>(count), infos)) failed_ = true;
  }
  // Every contact in `count` at the given points with `flags`.
  void Inject(int count, const int* xs, const int* ys, POINTER_FLAGS flags) {
    POINTER_TOUCH_INFO infos[2];
    for (int i = 0; i < count; ++i) infos[i] = Contact(i, xs[i], ys[i], flags);
    Inject(count, infos);
  }
  BtnResult Result() const { return available_ && !failed_ ? BtnResult::kDone : BtnResult::kTouchUnavailable; }

 private:
  bool available_;
  bool failed_ = false;
};

constexpr POINTER_FLAGS kDownFlags = POINTER_FLAG_DOWN | POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT;
constexpr POINTER_FLAGS kUpdateFlags = POINTER_FLAG_UPDATE | POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT;
constexpr POINTER_FLAGS kUpFlags = POINTER_FLAG_UP;

void PaceSleep(AutomationHost& host, int64_t ms) {
  if (ms > 0) host.ScriptSleep(static_cast<int>(std::min<int64_t>(ms, 10000)));
}

}  // namespace

BtnResult Touch(AutomationState& state, int threadNumber, int64_t action, int x, int y, int64_t waitMs) {
  AutomationHost& host = state.host();
  InputState& input = state.input();
  if (!input.touchInitialised) {
    input.touchAvailable = InitialiseOnce();
    input.touchInitialised = true;
    host.SleepMs(20);
  }

  Injector injector(input.touchAvailable);
  TouchGesture& g = input.touch();
  const bool down = action == kActionClick || action == kActionDown;
  const bool up = action == kActionClick || action == kActionUp;
  if (!down && !up) return BtnResult::kNothing;

  if (down) {
    if (g.downs >= 2) return BtnResult::kTooManyContacts;
    TouchContact& c = g.contacts[g.downs++];
    c.downX = c.upX = x;
    c.downY = c.upY = y;
    // When the next statement puts the second finger down, both go down
    // together with it.
    const bool waitForPartner = action == kActionDown && g.downs == 1 && host.NextStatementIsTouchDown(threadNumber);
    if (!waitForPartner) {
      // A finger already down stays down and only gets an update.
      POINTER_TOUCH_INFO infos[2];
      for (int i = 0; i < g.downs; ++i)
        infos[i] = Contact(i, g.contacts[i].downX, g.contacts[i].downY,
                           i < g.injectedDowns ? kUpdateFlags : kDownFlags);
      injector.Inject(g.downs, infos);
      g.injectedDowns = g.downs;
    }
    if (action == kActionDown) return injector.Result();
    host.SleepMs(20);
  }

  // CLICK or UP: one more finger comes up at (x, y).
  if (g.downs == 0) return BtnResult::kNothing;
  if (g.ups < g.downs) {
    TouchContact& c = g.contacts[g.ups++];
    c.upX = x;
    c.upY = y;
  }
  if (g.downs == 2 && g.ups < 2) return injector.Result();

  int xs[2], ys[2];
  if (g.downs == 1) {
    const TouchContact& c = g.contacts[0];
    const int dx = c.upX - c.downX, dy = c.upY - c.downY;
    if (dx != 0 || dy != 0) {
      const int steps = std::max(std::abs(dx), std::abs(dy));
      for (int step = 1; step <= steps; ++step) {
        PaceSleep(host, waitMs);
        xs[0] = c.downX + static_cast<int>(static_cast<int64_t>(dx) * step / steps);
        ys[0] = c.downY + static_cast<int>(static_cast<int64_t>(dy) * step / steps);
        injector.Inject(1, xs, ys, kUpdateFlags);
      }
    } else {
      xs[0] = c.downX;
      ys[0] = c.downY;
      const int64_t holds = std::clamp<int64_t>(waitMs, 0, 600000) / 100 + 1;
      for (int64_t i = 0; i < holds; ++i) {
        if (i > 0) host.SleepMs(100);
        injector.Inject(1, xs, ys, kUpdateFlags);
      }
    }
  } else {
    int steps = 0;
    for (const TouchContact& c : g.contacts)
      steps = std::max({steps, std::abs(c.upX - c.downX), std::abs(c.upY - c.downY)});
    for (int step = 1; step <= steps; ++step) {
      PaceSleep(host, waitMs > 0 ? waitMs : 3);
      for (int i = 0; i < 2; ++i) {
        const TouchContact& c = g.contacts[i];
        xs[i] = c.downX + static_cast<int>(static_cast<int64_t>(c.upX - c.downX) * step / steps);
        ys[i] = c.downY + static_cast<int>(static_cast<int64_t>(c.upY - c.downY) * step / steps);
      }
      injector.Inject(2, xs, ys, kUpdateFlags);
    }
  }
  for (int i = 0; i < g.downs; ++i) xs[i] = g.contacts[i].upX, ys[i] = g.contacts[i].upY;
  injector.Inject(g.downs, xs, ys, kUpFlags);
  g = TouchGesture{};
  return injector.Result();
}

}  // namespace orba::automation
