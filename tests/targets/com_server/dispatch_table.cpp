/*
 * Implements IDispatch over a table of Member entries that derived classes add. GetIDsOfNames maps
 * a member name and its parameter names to ids, ignoring case. Invoke turns the caller's
 * DISPPARAMS into a MemberCall whose arguments follow the written order, runs the member, and
 * turns any failure text into a COM exception. The object starts with one reference, deletes
 * itself when the count reaches zero, and reports its birth and death to the process-wide object
 * count.
 */
#include "dispatch_table.h"

#include <algorithm>
#include <cwctype>

namespace orba::testserver {
namespace {

bool SameName(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towupper(*a) != std::towupper(*b)) return false;
  // Equal only when both strings end together. For example, "open" matches "OPEN" but not
  // "OPENFILE".
  return *a == *b;
}

// The one placeholder every unfilled argument slot points at, so members see a skipped argument as
// VT_ERROR with DISP_E_PARAMNOTFOUND.
VARIANT g_skipped = [] {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}();

}  // namespace

const VARIANT& Deref(const VARIANT* v) {
  while (v && v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  return *v;
}

bool IsSkipped(const VARIANT* v) {
  const VARIANT& d = Deref(v);
  return d.vt == VT_ERROR && d.scode == DISP_E_PARAMNOTFOUND;
}

DispatchTable::DispatchTable(ITypeInfo* typeInfo, const IID& ownIid) : typeInfo_(typeInfo), ownIid_(ownIid) {
  if (typeInfo_) typeInfo_->AddRef();
  ObjectCreated();
}

DispatchTable::~DispatchTable() {
  if (typeInfo_) typeInfo_->Release();
  ObjectDestroyed();
}

STDMETHODIMP DispatchTable::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == ownIid_) *out = static_cast<IDispatch*>(this);
  else *out = ExtraInterface(riid);
  if (!*out) return E_NOINTERFACE;
  // Every successful answer, including ExtraInterface's, hands out a new reference.
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) DispatchTable::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) DispatchTable::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP DispatchTable::GetTypeInfoCount(UINT* count) {
  *count = typeInfo_ ? 1 : 0;
  return S_OK;
}

STDMETHODIMP DispatchTable::GetTypeInfo(UINT index, LCID, ITypeInfo** out) {
  *out = nullptr;
  if (!typeInfo_) return E_NOTIMPL;
  if (index != 0) return DISP_E_BADINDEX;
  typeInfo_->AddRef();
  *out = typeInfo_;
  return S_OK;
}

const Member* DispatchTable::Find(DISPID id) const {
  for (const Member& m : members_)
    if (m.id == id) return &m;
  return nullptr;
}

STDMETHODIMP DispatchTable::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const Member* member = nullptr;
  // There is no break, so with duplicate names the last matching entry wins.
  for (const Member& m : members_)
    if (SameName(m.name, names[0])) member = &m;
  if (!member) return DISP_E_UNKNOWNNAME;
  ids[0] = member->id;
  HRESULT hr = S_OK;
  for (UINT i = 1; i < count; ++i) {
    for (size_t p = 0; p < member->parameters.size(); ++p)
      if (SameName(member->parameters[p], names[i])) ids[i] = static_cast<DISPID>(p);
    // The remaining names are still resolved; one unknown parameter name only changes the returned
    // code.
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

STDMETHODIMP DispatchTable::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argumentError) {
  const Member* member = Find(id);
  if (!member) return DISP_E_MEMBERNOTFOUND;
  if ((member->accepts & flags) == 0) return DISP_E_MEMBERNOTFOUND;
  MemberCall call;
  call.flags = flags;
  call.result = result;
  UINT named = params->cNamedArgs;
  const DISPID* namedIds = params->rgdispidNamedArgs;
  UINT first = 0;  // the first rgvarg entry that is an argument
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    // For a property put, rgvarg[0] is the new value and must be named DISPID_PROPERTYPUT. It is
    // taken out of the named list so it does not count as an argument.
    if (named == 0 || namedIds[0] != DISPID_PROPERTYPUT || params->cArgs == 0) return DISP_E_PARAMNOTFOUND;
    call.putValue = &params->rgvarg[0];
    first = 1;
    --named;
    ++namedIds;
  }
  const UINT positional = params->cArgs - first - named;
  size_t slots = positional;
  // Slots cover every positional argument and the highest named position. Fixed members are then
  // padded to their parameter count, or refused when too many arguments arrive.
  for (UINT n = 0; n < named; ++n) slots = std::max<size_t>(slots, static_cast<size_t>(namedIds[n]) + 1);
  if (!member->variadic && slots < member->parameters.size()) slots = member->parameters.size();
  if (!member->variadic && slots > member->parameters.size()) return DISP_E_BADPARAMCOUNT;
  call.arguments.assign(slots, &g_skipped);
  // Positional arguments come last-first after the named ones.
  for (UINT p = 0; p < positional; ++p) call.arguments[p] = &params->rgvarg[params->cArgs - 1 - p];
  for (UINT n = 0; n < named; ++n) {
    // A named id that falls on a positional slot, or below zero, is refused, and argumentError
    // reports its rgvarg index.
    if (namedIds[n] < 0 || static_cast<UINT>(namedIds[n]) < positional) {
      if (argumentError) *argumentError = first + n;
      return DISP_E_PARAMNOTFOUND;
    }
    call.arguments[static_cast<size_t>(namedIds[n])] = &params->rgvarg[first + n];
  }
  const HRESULT hr = member->run(call);
  // Any failure text overrides the member's own HRESULT.
  if (!call.failure.empty()) {
    if (exception) {
      *exception = EXCEPINFO{};
      exception->wCode = 0;
      exception->scode = E_FAIL;
      exception->bstrSource = SysAllocString(L"OrbaTest.Server");
      exception->bstrDescription = SysAllocString(call.failure.c_str());
    }
    return DISP_E_EXCEPTION;
  }
  return hr;
}

}  // namespace orba::testserver
