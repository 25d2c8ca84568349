// A plain IDispatch over a table of members: names looked up without
// regard to case, parameters by name for named arguments, arguments handed
// to each member in the order written (named ones in their places, skipped
// ones as VT_ERROR / DISP_E_PARAMNOTFOUND, VAR ones as references), and
// failures raised as exceptions with a description.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace orba::testserver {

struct MemberCall {
  WORD flags = 0;                    // the invoke flags the caller used
  std::vector<VARIANT*> arguments;   // in the order written
  const VARIANT* putValue = nullptr; // the value of a property put
  VARIANT* result = nullptr;         // may be null
  std::wstring failure;              // set to raise an exception with this description
};

struct Member {
  const wchar_t* name;
  DISPID id;
  WORD accepts;                      // DISPATCH_METHOD | DISPATCH_PROPERTYGET | ...PUT | ...PUTREF
  std::vector<const wchar_t*> parameters;
  bool variadic = false;             // takes any number of arguments
  std::function<HRESULT(MemberCall&)> run;
};

// The argument without its reference; a skipped one is VT_ERROR.
const VARIANT& Deref(const VARIANT* v);
bool IsSkipped(const VARIANT* v);

class DispatchTable : public IDispatch {
 public:
  // `typeInfo` (may be null) is what GetTypeInfo gives; `ownIid` a further
  // interface id QueryInterface answers with this object.
  DispatchTable(ITypeInfo* typeInfo, const IID& ownIid);
  virtual ~DispatchTable();
  DispatchTable(const DispatchTable&) = delete;
  DispatchTable& operator=(const DispatchTable&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** out) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                      UINT* argumentError) override;

 protected:
  void AddMember(Member member) { members_.push_back(std::move(member)); }
  // Interfaces beyond IDispatch (connection points).
  virtual void* ExtraInterface(REFIID) { return nullptr; }

 private:
  const Member* Find(DISPID id) const;
  std::atomic<ULONG> refs_{1};
  ITypeInfo* typeInfo_;
  IID ownIid_;
  std::vector<Member> members_;
};

// Live objects of the process (the server ends when none is left).
void ObjectCreated();
void ObjectDestroyed();

}  // namespace orba::testserver
