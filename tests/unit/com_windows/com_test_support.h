// What the COM tests share: objects created by ProgID, and one object of
// the out-of-process test server kept alive for the whole test program, so
// that the tests reuse one server process instead of starting one each.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "engine/com/win32/com_thread.h"
#include "engine/com/win32/dispatch_object.h"

namespace orba::com {

inline IDispatch* CreateDispatch(const wchar_t* progId) {
  CLSID clsid;
  IDispatch* dispatch = nullptr;
  if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&dispatch))))
    return nullptr;
  return dispatch;
}

class KeepTestServer : public ::testing::Environment {
 public:
  static void Ensure() {
    if (!held_) held_ = CreateDispatch(L"OrbaTest.Server");
  }
  void TearDown() override {
    if (held_) held_->Release();
    held_ = nullptr;
  }

 private:
  static inline IDispatch* held_ = nullptr;
};
inline ::testing::Environment* const kKeepTestServer = ::testing::AddGlobalTestEnvironment(new KeepTestServer);

// A new object of `progId` as a value of `registry`'s run (EMPTY when it
// cannot be made: the test fails).
inline lang::Value CreateObject(const wchar_t* progId, const std::shared_ptr<ObjectRegistry>& registry) {
  EXPECT_TRUE(PrepareComThread(Apartment::kMainScript));
  if (std::wstring(progId) == L"OrbaTest.Server") KeepTestServer::Ensure();
  IDispatch* dispatch = CreateDispatch(progId);
  EXPECT_NE(dispatch, nullptr) << "cannot create the object (the test set-up registers OrbaTest.Server)";
  if (!dispatch) return lang::Value();
  lang::Value value = DispatchObject::Wrap(dispatch, lang::vt::kDispatch, registry);
  dispatch->Release();
  return value;
}

inline MemberArgument Arg(lang::Value v, std::u16string name = {}) { return MemberArgument{std::move(v), std::move(name)}; }

}  // namespace orba::com
