#include "engine/com/win32/com_thread.h"

#include <windows.h>
#include <ole2.h>

namespace orba::com {
namespace {

// Undoes what the thread's preparation did when the thread ends.
struct ThreadCom {
  enum class State { kUnprepared, kOle, kCom, kForeign } state = State::kUnprepared;
  ~ThreadCom() {
    if (state == State::kOle) OleUninitialize();
    if (state == State::kCom) CoUninitialize();
  }
};
thread_local ThreadCom t_com;

}  // namespace

bool PrepareComThread(Apartment apartment) {
  if (t_com.state != ThreadCom::State::kUnprepared) return true;
  HRESULT hr;
  if (apartment == Apartment::kMainScript) {
    hr = OleInitialize(nullptr);
    if (SUCCEEDED(hr)) {
      t_com.state = ThreadCom::State::kOle;
      return true;
    }
  } else {
    hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr)) {
      t_com.state = ThreadCom::State::kCom;
      return true;
    }
  }
  // The program put this thread in an apartment of its own (a window
  // program's user-interface thread): use it as it is.
  if (hr == RPC_E_CHANGED_MODE) {
    t_com.state = ThreadCom::State::kForeign;
    return true;
  }
  return false;
}

bool PrepareComThread() { return PrepareComThread(Apartment::kMainScript); }

}  // namespace orba::com
