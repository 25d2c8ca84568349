// A COM object as a script value: an IDispatch (or a bare IUnknown) that
// answers member calls through late binding. Names are looked up with the
// user's default locale; arguments go last-first as automation expects,
// named ones with their DISPIDs, VAR ones as references to a private copy
// that is read back afterwards.
//
// Every object belongs to the registry of the engine run that made it. At
// the end of the run the registry lets go of every interface at once,
// wherever the values still linger (a global variable, a hash table): a
// value left over from an ended run answers with an error, and no server
// stays referenced by a finished script.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <memory>
#include <mutex>
#include <unordered_set>

#include "engine/com/automation_object.h"

namespace orba::com {

class DispatchObject;

class ObjectRegistry {
 public:
  // Releases the interfaces of every object still alive.
  void ReleaseAll();
  size_t LiveCount();

 private:
  friend class DispatchObject;
  void Add(DispatchObject* object);
  void Remove(DispatchObject* object);

  // Recursive: releasing one object may destroy others on the same thread.
  std::recursive_mutex lock_;
  std::unordered_set<DispatchObject*> objects_;
};

class DispatchObject final : public AutomationObject {
 public:
  // A value holding `unknown` (another reference is taken); the value's
  // kind is vt::kDispatch or vt::kUnknown. A null interface gives NOTHING.
  static lang::Value Wrap(IUnknown* unknown, uint16_t kind, std::shared_ptr<ObjectRegistry> registry);
  ~DispatchObject() override;

  uintptr_t Identity() const override { return identity_; }
  InvokeOutcome Invoke(std::u16string_view member, InvokeKind kind, std::span<MemberArgument> arguments,
                       const lang::Value* putValue, lang::Value& result) override;
  InvokeOutcome Enumerate(std::vector<lang::Value>& items) override;

  // The interfaces, with a new reference each (null after the end of the
  // run, or when the object has no IDispatch).
  IDispatch* NewDispatchReference();
  IUnknown* NewUnknownReference();
  const std::shared_ptr<ObjectRegistry>& Registry() const { return registry_; }

 private:
  DispatchObject(IUnknown* unknown, bool isDispatch, std::shared_ptr<ObjectRegistry> registry);
  friend class ObjectRegistry;
  void ReleaseInterfaces();
  // The IDispatch, or the reason there is none.
  IDispatch* DispatchOrFailure(InvokeOutcome& failure);

  std::mutex lock_;  // the interface pointers (the end of the run may come from another thread)
  IUnknown* unknown_ = nullptr;
  IDispatch* dispatch_ = nullptr;
  bool released_ = false;
  uintptr_t identity_ = 0;
  std::shared_ptr<ObjectRegistry> registry_;
};

// The COM object a value holds (null for NOTHING or a non-COM object).
DispatchObject* AsDispatchObject(const lang::Value& value);

}  // namespace orba::com
