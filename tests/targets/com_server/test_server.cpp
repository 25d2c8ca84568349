/*
 * Implements the automation object that the test server hands out, with its event source and a
 * small collection. TestServer fills a DispatchTable in AddMembers with one lambda per name and
 * DISPID; each lambda reads its MemberCall's arguments, putValue and flags and writes its result,
 * often as text built by Describe or DescribeArray so tests can compare strings. EventPoint,
 * embedded in the server, keeps the connected sinks by cookie and calls Invoke on each of them for
 * Ping and then Done. FireLater defers a Ping through a thread timer whose callback, OnFireTimer,
 * runs from the main thread's message loop and finds its server in g_timers.
 */
#include "test_server.h"

#include <oleauto.h>
#include <olectl.h>

#include <cstdio>
#include <map>

#include "server_ids.h"
#include "type_library.h"

namespace orba::testserver {
namespace {

// Clears whatever the result held before storing a fresh BSTR copy of the text, embedded zeros
// included; a null result is ignored here and in the next two helpers.
void SetText(VARIANT* result, const std::wstring& text) {
  if (!result) return;
  VariantClear(result);
  result->vt = VT_BSTR;
  result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

void SetLong(VARIANT* result, long value) {
  if (!result) return;
  VariantClear(result);
  result->vt = VT_I4;
  result->lVal = value;
}

// Takes over a reference rather than adding one, so a caller that keeps its own pointer must
// AddRef first, as Parent does.
void SetObject(VARIANT* result, IDispatch* object) {
  if (!result) return;
  VariantClear(result);
  result->vt = VT_DISPATCH;
  result->pdispVal = object;  // the caller's reference
}

// "<vt>:<text>" of a value as it arrived ("&" first for a reference).
std::wstring Describe(const VARIANT* v) {
  // Example: a plain long 7 gives "3:7" and a Boolean true gives "11:True", since
  // VARIANT_ALPHABOOL makes the conversion spell Booleans as words; the vt printed after the
  // optional "&" is that of the value Deref returns.
  if (IsSkipped(v)) return L"missing";
  std::wstring out = v->vt & VT_BYREF ? L"&" : L"";
  const VARIANT& d = Deref(v);
  out += std::to_wstring(d.vt) + L":";
  if (d.vt & VT_ARRAY) return out + L"array";
  if (d.vt == VT_DISPATCH || d.vt == VT_UNKNOWN) return out + (d.punkVal ? L"object" : L"nothing");
  if (d.vt == VT_BSTR && !d.bstrVal) return out + L"(null)";
  VARIANT text;
  VariantInit(&text);
  // The conversion uses a fixed locale so numbers and dates come out the same on every machine; a
  // value that cannot be converted leaves only "<vt>:".
  if (SUCCEEDED(VariantChangeTypeEx(&text, const_cast<VARIANT*>(&d), 0x0409, VARIANT_ALPHABOOL, VT_BSTR)))
    out += std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
  VariantClear(&text);
  return out;
}

// "vt=<element vt>;dims=<n>;<low>..<high>,...;<elements in storage order>".
std::wstring DescribeArray(const VARIANT& v) {
  if (!(v.vt & VT_ARRAY)) return L"no array";
  // A by-reference array is reached through one extra pointer.
  SAFEARRAY* a = (v.vt & VT_BYREF) ? *v.pparray : v.parray;
  VARTYPE element = 0;
  SafeArrayGetVartype(a, &element);
  // Dimension 1 is the leftmost bound given to SafeArrayCreate; total ends as the product of the
  // extents, e.g. 2 x 3 = 6 for Make's 2-D array.
  const UINT dims = SafeArrayGetDim(a);
  std::wstring out = L"vt=" + std::to_wstring(element) + L";dims=" + std::to_wstring(dims) + L";";
  long total = 1;
  for (UINT d = 1; d <= dims; ++d) {
    LONG low = 0, high = 0;
    SafeArrayGetLBound(a, d, &low);
    SafeArrayGetUBound(a, d, &high);
    out += std::to_wstring(low) + L".." + std::to_wstring(high) + (d < dims ? L"," : L";");
    total *= high - low + 1;
  }
  // Only VARIANT elements are listed; SafeArrayAccessData gives them in storage order, where the
  // leftmost index varies fastest, so Make's 2-D array reads
  // "vt=12;dims=2;1..2,0..2;3:10,3:20,3:11,3:21,3:12,3:22".
  if (element != VT_VARIANT) return out + L"typed";
  VARIANT* data = nullptr;
  SafeArrayAccessData(a, reinterpret_cast<void**>(&data));
  for (long i = 0; i < total; ++i) out += (i ? L"," : L"") + Describe(&data[i]);
  SafeArrayUnaccessData(a);
  return out;
}

// The value Make(kind) gives for each variant kind.
HRESULT MakeValue(long kind, VARIANT* result, IDispatch* self) {
  // Clears the caller's result first, so an unknown kind returns DISP_E_BADVARTYPE with the result
  // left empty; each case writes one fixed value the tests can predict.
  VariantClear(result);
  switch (kind) {
    case VT_EMPTY: return S_OK;
    case VT_NULL: result->vt = VT_NULL; return S_OK;
    case VT_I2: result->vt = VT_I2; result->iVal = -2; return S_OK;
    case VT_I4: result->vt = VT_I4; result->lVal = -3; return S_OK;
    case VT_R4: result->vt = VT_R4; result->fltVal = 0.5f; return S_OK;
    case VT_R8: result->vt = VT_R8; result->dblVal = 1.25; return S_OK;
    // Currency is scaled by 10000, so 15000 stands for 1.5.
    case VT_CY: result->vt = VT_CY; result->cyVal.int64 = 15000; return S_OK;
    case VT_DATE: result->vt = VT_DATE; result->date = 45293.5; return S_OK;  // 2024-01-02 12:00
    case VT_BSTR: result->vt = VT_BSTR; result->bstrVal = SysAllocString(L"text"); return S_OK;
    // The AddRef on self becomes the reference the caller's result owns; VT_UNKNOWN below does the
    // same.
    case VT_DISPATCH: self->AddRef(); result->vt = VT_DISPATCH; result->pdispVal = self; return S_OK;
    case VT_ERROR: result->vt = VT_ERROR; result->scode = DISP_E_PARAMNOTFOUND; return S_OK;
    case VT_BOOL: result->vt = VT_BOOL; result->boolVal = VARIANT_TRUE; return S_OK;
    case VT_UNKNOWN: self->AddRef(); result->vt = VT_UNKNOWN; result->punkVal = self; return S_OK;
    case VT_DECIMAL: {
      VARIANT d;
      VariantInit(&d);
      d.vt = VT_R8;
      d.dblVal = 2.5;
      // Lets the library build the decimal from the double 2.5 instead of filling DECIMAL fields
      // by hand.
      VariantChangeType(result, &d, 0, VT_DECIMAL);
      return S_OK;
    }
    case VT_I1: result->vt = VT_I1; result->cVal = -16; return S_OK;
    case VT_UI1: result->vt = VT_UI1; result->bVal = 17; return S_OK;
    case VT_UI2: result->vt = VT_UI2; result->uiVal = 18; return S_OK;
    case VT_UI4: result->vt = VT_UI4; result->ulVal = 19; return S_OK;
    case VT_I8: result->vt = VT_I8; result->llVal = -20; return S_OK;
    case VT_UI8: result->vt = VT_UI8; result->ullVal = 21; return S_OK;
    case VT_INT: result->vt = VT_INT; result->intVal = -22; return S_OK;
    case VT_UINT: result->vt = VT_UINT; result->uintVal = 23; return S_OK;
    case VT_ARRAY | VT_VARIANT: {  // 2 x 3, element (r, c) = 10 r + c
      // Each bound is {count, lower bound}: two rows numbered 1..2 and three columns 0..2, so
      // element (2, 1) holds 21.
      SAFEARRAYBOUND bounds[] = {{2, 1}, {3, 0}};
      SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 2, bounds);
      for (LONG r = 1; r <= 2; ++r)
        for (LONG c = 0; c <= 2; ++c) {
          LONG index[] = {r, c};
          VARIANT e;
          VariantInit(&e);
          e.vt = VT_I4;
          e.lVal = 10 * r + c;
          SafeArrayPutElement(a, index, &e);
        }
      result->vt = VT_ARRAY | VT_VARIANT;
      result->parray = a;
      return S_OK;
    }
    case VT_ARRAY | VT_BSTR: {
      SAFEARRAYBOUND bounds[] = {{2, 0}};
      SAFEARRAY* a = SafeArrayCreate(VT_BSTR, 1, bounds);
      const wchar_t* texts[] = {L"a", L"b"};
      for (LONG i = 0; i < 2; ++i) {
        // SafeArrayPutElement stores its own copy of a BSTR, so the temporary string is freed
        // straight after.
        BSTR text = SysAllocString(texts[i]);
        SafeArrayPutElement(a, &i, text);
        SysFreeString(text);
      }
      result->vt = VT_ARRAY | VT_BSTR;
      result->parray = a;
      return S_OK;
    }
    default: return DISP_E_BADVARTYPE;
  }
}

// The collection of the server: Count, Item(i) from 1, and _NewEnum.
class ItemEnum final : public IEnumVARIANT {
 public:
  // Hands out the strings of an Items collection as BSTR variants; the count starts at 1, owned by
  // whoever called new, and each instance counts itself through ObjectCreated and ObjectDestroyed.
  explicit ItemEnum(std::vector<std::wstring> items, ULONG at = 0) : items_(std::move(items)), at_(at) { ObjectCreated(); }
  ~ItemEnum() { ObjectDestroyed(); }
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    *out = (riid == IID_IUnknown || riid == IID_IEnumVARIANT) ? static_cast<IEnumVARIANT*>(this) : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  // Fills up to count slots from the current position and moves past them; asking for 3 when one
  // item is left fetches 1 and returns S_FALSE.
  STDMETHODIMP Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    ULONG n = 0;
    for (; n < count && at_ < items_.size(); ++n, ++at_) SetText(&out[n], items_[at_]);
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  // Moving past the end is reported with S_FALSE; the position still advances, so a later Next
  // fetches nothing.
  STDMETHODIMP Skip(ULONG count) override {
    at_ += count;
    return at_ <= items_.size() ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    at_ = 0;
    return S_OK;
  }
  // The clone carries its own copy of the strings and continues from the same position.
  STDMETHODIMP Clone(IEnumVARIANT** out) override {
    *out = new ItemEnum(items_, at_);
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::vector<std::wstring> items_;
  ULONG at_;
};

// The lambdas capture this and read items_, which the initializer list fills before the
// constructor body adds the members.
class Items final : public DispatchTable {
 public:
  explicit Items(std::vector<std::wstring> items) : DispatchTable(nullptr, IID_NULL), items_(std::move(items)) {
    AddMember({L"Count", 1, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, false, [this](MemberCall& c) {
                 SetLong(c.result, static_cast<long>(items_.size()));
                 return S_OK;
               }});
    AddMember({L"Item", DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {L"Index"}, false,
               [this](MemberCall& c) {
                 VARIANT index;
                 VariantInit(&index);
                 if (FAILED(VariantChangeType(&index, const_cast<VARIANT*>(&Deref(c.arguments[0])), 0, VT_I4)))
                   return DISP_E_TYPEMISMATCH;
                 // Indices count from 1, so Item(2) gives "two" for the list the Items property
                 // builds; 0 or anything past Count gives DISP_E_BADINDEX.
                 if (index.lVal < 1 || static_cast<size_t>(index.lVal) > items_.size()) return DISP_E_BADINDEX;
                 SetText(c.result, items_[static_cast<size_t>(index.lVal - 1)]);
                 return S_OK;
               }});
    AddMember({L"_NewEnum", DISPID_NEWENUM, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, false, [this](MemberCall& c) {
                 if (!c.result) return E_INVALIDARG;
                 VariantClear(c.result);
                 c.result->vt = VT_UNKNOWN;
                 // Each _NewEnum call makes a fresh enumerator at the first item; its initial
                 // reference goes straight into the result.
                 c.result->punkVal = new ItemEnum(items_);
                 return S_OK;
               }});
  }

 private:
  std::vector<std::wstring> items_;
};

// Timers of FireLater: the server and the text each one fires.
std::map<UINT_PTR, std::pair<TestServer*, std::wstring>> g_timers;

// Kills the timer first so it fires only once, and erases the entry before firing so a handler
// that calls FireLater again works on a map without it; the Release balances the AddRef taken in
// FireLater.
void CALLBACK OnFireTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  const auto it = g_timers.find(id);
  if (it == g_timers.end()) return;
  const auto [server, text] = it->second;
  g_timers.erase(it);
  server->FirePing(text, 0);
  server->Release();
}

}  // namespace

// ---- EventPoint ---------------------------------------------------------------------

STDMETHODIMP EventPoint::QueryInterface(REFIID riid, void** out) {
  *out = (riid == IID_IUnknown || riid == IID_IConnectionPoint) ? static_cast<IConnectionPoint*>(this) : nullptr;
  if (!*out) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}
// The connection point keeps no count of its own: it lives inside its server and forwards every
// reference to it, so a client holding only the connection point keeps the whole server alive.
STDMETHODIMP_(ULONG) EventPoint::AddRef() { return owner_.AddRef(); }
STDMETHODIMP_(ULONG) EventPoint::Release() { return owner_.Release(); }

STDMETHODIMP EventPoint::GetConnectionInterface(IID* iid) {
  *iid = kEventsIid;
  return S_OK;
}

// Returns the owning server as its container, with a reference the caller must release.
STDMETHODIMP EventPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  owner_.AddRef();
  *out = &owner_;
  return S_OK;
}

// The reference gained from QueryInterface is kept until Unadvise or ReleaseSinks releases it;
// cookies come from nextCookie_, rising by one per Advise.
STDMETHODIMP EventPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  // A sink is asked for the event interface first, as servers do, then
  // for plain IDispatch.
  IDispatch* dispatch = nullptr;
  if (FAILED(sink->QueryInterface(kEventsIid, reinterpret_cast<void**>(&dispatch))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return CONNECT_E_CANNOTCONNECT;
  *cookie = nextCookie_++;
  sinks_[*cookie] = dispatch;
  return S_OK;
}

// An unknown or already removed cookie gives CONNECT_E_NOCONNECTION without touching the map.
STDMETHODIMP EventPoint::Unadvise(DWORD cookie) {
  const auto it = sinks_.find(cookie);
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  IDispatch* sink = it->second;
  sinks_.erase(it);
  sink->Release();
  return S_OK;
}

STDMETHODIMP EventPoint::EnumConnections(IEnumConnections** out) {
  *out = nullptr;
  return E_NOTIMPL;
}

// lastFirst holds the arguments in DISPPARAMS order, the last parameter first; a by-reference
// argument lets each handler in turn see and change the same value, and the handlers' results and
// errors are ignored.
void EventPoint::Fire(DISPID event, std::vector<VARIANT>& lastFirst) {
  // A copy: a handler may disconnect while it runs.
  std::vector<IDispatch*> sinks;
  // Each copied sink gets its own reference, so a handler that calls Unadvise during its event
  // cannot free a sink that is still to be called.
  for (auto& [cookie, sink] : sinks_) {
    sink->AddRef();
    sinks.push_back(sink);
  }
  for (IDispatch* sink : sinks) {
    DISPPARAMS params{lastFirst.empty() ? nullptr : lastFirst.data(), nullptr, static_cast<UINT>(lastFirst.size()), 0};
    sink->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    sink->Release();
  }
}

// Used by the destructor to drop every sink reference still held.
void EventPoint::ReleaseSinks() {
  for (auto& [cookie, sink] : sinks_) sink->Release();
  sinks_.clear();
}

// ---- TestServer -----------------------------------------------------------------------

TestServer::TestServer(std::wstring name) : DispatchTable(ServerTypeInfo(), kServerIid), name_(std::move(name)) {
  // anything_ is initialized here because the destructor clears it whether or not Anything was
  // ever set.
  VariantInit(&anything_);
  AddMembers();
}

TestServer::~TestServer() {
  events_.ReleaseSinks();
  VariantClear(&anything_);
  for (auto& [at, v] : cells_) VariantClear(&v);
}

// For IID_IConnectionPointContainer this object answers with its container view; any other IID
// gets null.
void* TestServer::ExtraInterface(REFIID riid) {
  if (riid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

STDMETHODIMP TestServer::EnumConnectionPoints(IEnumConnectionPoints** out) {
  *out = nullptr;
  return E_NOTIMPL;
}

// Only the events interface has a connection point; its AddRef lands on this server, see
// EventPoint::AddRef.
STDMETHODIMP TestServer::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  *out = nullptr;
  if (iid != kEventsIid) return CONNECT_E_NOCONNECTION;
  events_.AddRef();
  *out = &events_;
  return S_OK;
}

// args[0] is Count, passed by reference to the local count, and args[1] is Text; after Ping, Done
// fires with no arguments and the count as the handlers left it is returned, e.g. FireEvent("x",
// 5) with one handler adding 1 gives 6.
long TestServer::FirePing(const std::wstring& text, long count) {
  // Ping(Text, VAR Count): the handler may change the count.
  std::vector<VARIANT> args(2);
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[0].vt = VT_BYREF | VT_I4;
  args[0].plVal = &count;
  SetText(&args[1], text);
  events_.Fire(kPingEvent, args);
  VariantClear(&args[1]);
  std::vector<VARIANT> none;
  events_.Fire(kDoneEvent, none);
  return count;
}

// Each entry gives name, DISPID, the call kinds it accepts, parameter names, a flag that only
// CountArguments sets, and the handler; kGet members answer both a property get and a method call.
void TestServer::AddMembers() {
  constexpr WORD kGet = DISPATCH_PROPERTYGET | DISPATCH_METHOD;
  constexpr WORD kGetPut = kGet | DISPATCH_PROPERTYPUT;
  AddMember({L"Name", 100, kGetPut, {}, false, [this](MemberCall& c) {
               if (c.putValue) {
                 VARIANT text;
                 VariantInit(&text);
                 // A put converts any value to text, so Name = 5 stores "5"; an unconvertible
                 // value leaves the name unchanged.
                 if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(c.putValue), 0, VT_BSTR)))
                   return DISP_E_TYPEMISMATCH;
                 name_.assign(text.bstrVal, SysStringLen(text.bstrVal));
                 VariantClear(&text);
                 return S_OK;
               }
               SetText(c.result, name_);
               return S_OK;
             }});
  AddMember({L"Parent", 101, kGet, {}, false, [this](MemberCall& c) {
               // The AddRef gives the caller its own reference, since SetObject adds none.
               AddRef();
               SetObject(c.result, this);
               return S_OK;
             }});
  AddMember({L"Echo", 102, kGet, {L"Value"}, false, [](MemberCall& c) {
               // VariantCopyInd returns a copy of the value even when it arrived by reference, so
               // Echo never hands back the caller's pointer.
               return c.result ? VariantCopyInd(c.result, const_cast<VARIANT*>(&Deref(c.arguments[0]))) : S_OK;
             }});
  AddMember({L"Describe", 103, kGet, {L"A", L"B", L"C", L"D"}, false, [](MemberCall& c) {
               std::wstring out;
               const wchar_t* names[] = {L"A", L"B", L"C", L"D"};
               // Arguments are labelled by position and only those that arrived are listed, e.g.
               // "A=3:1;B=8:x" for Describe(1, "x").
               for (size_t i = 0; i < c.arguments.size(); ++i)
                 out += std::wstring(i ? L";" : L"") + names[i] + L"=" + Describe(c.arguments[i]);
               SetText(c.result, out);
               return S_OK;
             }});
  AddMember({L"CountArguments", 104, kGet, {}, true, [](MemberCall& c) {
               SetLong(c.result, static_cast<long>(c.arguments.size()));
               return S_OK;
             }});
  AddMember({L"Increment", 105, DISPATCH_METHOD, {L"Number"}, false, [](MemberCall& c) {
               VARIANT* n = c.arguments[0];
               // Only a variant passed by reference can be changed for the caller; its content is
               // converted to a long in place, so "41" becomes 42.
               if (n->vt != (VT_BYREF | VT_VARIANT)) return DISP_E_TYPEMISMATCH;
               if (FAILED(VariantChangeType(n->pvarVal, n->pvarVal, 0, VT_I4))) return DISP_E_TYPEMISMATCH;
               n->pvarVal->lVal += 1;
               return S_OK;
             }});
  AddMember({L"Swap", 106, DISPATCH_METHOD, {L"First", L"Second"}, false, [](MemberCall& c) {
               VARIANT* a = c.arguments[0];
               VARIANT* b = c.arguments[1];
               if (a->vt != (VT_BYREF | VT_VARIANT) || b->vt != (VT_BYREF | VT_VARIANT)) return DISP_E_TYPEMISMATCH;
               // Swapping whole VARIANT structs moves ownership of any string or object along with
               // the value, so nothing is copied or freed.
               std::swap(*a->pvarVal, *b->pvarVal);
               return S_OK;
             }});
  AddMember({L"Fail", 107, kGet, {L"Message"}, false, [](MemberCall& c) {
               const VARIANT& m = Deref(c.arguments[0]);
               // The text is the message when it is a string and "failed" otherwise; the handler
               // still returns S_OK and only sets c.failure.
               c.failure = m.vt == VT_BSTR ? std::wstring(m.bstrVal, SysStringLen(m.bstrVal)) : L"failed";
               return S_OK;
             }});
  AddMember({L"Die", 108, kGet, {}, false, [](MemberCall&) {
               // Ends the whole process with exit code 3 before any reply is sent.
               ExitProcess(3);
               return S_OK;
             }});
  AddMember({L"HugeArray", 109, kGet, {L"Count"}, false, [](MemberCall& c) {
               VARIANT n;
               VariantInit(&n);
               if (FAILED(VariantChangeType(&n, const_cast<VARIANT*>(&Deref(c.arguments[0])), 0, VT_I4)))
                 return DISP_E_TYPEMISMATCH;
               // SafeArrayCreate zero-fills the data, so Count bytes of zero come back, indexed
               // from 0.
               SAFEARRAYBOUND bound{static_cast<ULONG>(n.lVal), 0};
               SAFEARRAY* a = SafeArrayCreate(VT_UI1, 1, &bound);
               if (!a) return E_OUTOFMEMORY;
               VariantClear(c.result);
               c.result->vt = VT_ARRAY | VT_UI1;
               c.result->parray = a;
               return S_OK;
             }});
  AddMember({L"Make", 110, kGet, {L"Kind"}, false, [this](MemberCall& c) {
               VARIANT kind;
               VariantInit(&kind);
               if (FAILED(VariantChangeType(&kind, const_cast<VARIANT*>(&Deref(c.arguments[0])), 0, VT_I4)))
                 return DISP_E_TYPEMISMATCH;
               // Kinds are VARTYPE numbers, e.g. Make(3) gives the long -3 and Make(8204), which
               // is VT_ARRAY | VT_VARIANT, the 2-D array.
               return c.result ? MakeValue(kind.lVal, c.result, this) : S_OK;
             }});
  AddMember({L"ArrayInfo", 111, kGet, {L"Array"}, false, [](MemberCall& c) {
               SetText(c.result, DescribeArray(Deref(c.arguments[0])));
               return S_OK;
             }});
  // Takes a Boolean only: an integer is refused.
  AddMember({L"Flag", 112, kGetPut, {}, false, [this](MemberCall& c) {
               if (c.putValue) {
                 // The value after Deref must itself be VT_BOOL; an integer such as -1 is refused
                 // even though it could convert.
                 if (Deref(c.putValue).vt != VT_BOOL) return DISP_E_TYPEMISMATCH;
                 flag_ = Deref(c.putValue).boolVal != VARIANT_FALSE;
                 return S_OK;
               }
               VariantClear(c.result);
               c.result->vt = VT_BOOL;
               c.result->boolVal = flag_ ? VARIANT_TRUE : VARIANT_FALSE;
               return S_OK;
             }});
  // Takes anything, by value or by reference; LastPut says how it came.
  AddMember({L"Anything", 113, kGetPut | DISPATCH_PROPERTYPUTREF, {}, false, [this](MemberCall& c) {
               if (c.putValue) {
                 // The description is taken from the value as it came, so it keeps a leading "&"
                 // for a value passed by reference, while VariantCopyInd stores the value itself.
                 lastPut_ = std::wstring(c.flags & DISPATCH_PROPERTYPUTREF ? L"PUTREF " : L"PUT ") + Describe(c.putValue);
                 return VariantCopyInd(&anything_, const_cast<VARIANT*>(c.putValue));
               }
               return c.result ? VariantCopy(c.result, &anything_) : S_OK;
             }});
  AddMember({L"LastPut", 114, kGet, {}, false, [this](MemberCall& c) {
               SetText(c.result, lastPut_);
               return S_OK;
             }});
  // An indexed property of two indices.
  AddMember({L"Cell", 115, kGetPut, {L"Row", L"Column"}, false, [this](MemberCall& c) {
               VARIANT row, column;
               VariantInit(&row);
               VariantInit(&column);
               // A missing or unconvertible index gives DISP_E_PARAMNOTFOUND before any cell is
               // touched.
               if (FAILED(VariantChangeType(&row, const_cast<VARIANT*>(&Deref(c.arguments[0])), 0, VT_I4)) ||
                   FAILED(VariantChangeType(&column, const_cast<VARIANT*>(&Deref(c.arguments[1])), 0, VT_I4)))
                 return DISP_E_PARAMNOTFOUND;
               // Reading a cell that was never set creates it empty in the map, so an unset cell
               // reads back as Empty.
               VARIANT& cell = cells_[{row.lVal, column.lVal}];
               if (c.putValue) return VariantCopyInd(&cell, const_cast<VARIANT*>(c.putValue));
               return c.result ? VariantCopy(c.result, &cell) : S_OK;
             }});
  AddMember({L"Items", 116, kGet, {}, false, [](MemberCall& c) {
               SetObject(c.result, new Items({L"one", L"two", L"three"}));
               return S_OK;
             }});
  AddMember({L"Child", 117, kGet, {}, false, [](MemberCall& c) {
               SetObject(c.result, new TestServer(L"child"));
               return S_OK;
             }});
  AddMember({L"FireEvent", 118, DISPATCH_METHOD, {L"Text", L"Count"}, false, [this](MemberCall& c) {
               VARIANT text, count;
               VariantInit(&text);
               VariantInit(&count);
               VariantChangeType(&text, const_cast<VARIANT*>(&Deref(c.arguments[0])), 0, VT_BSTR);
               VariantChangeType(&count, const_cast<VARIANT*>(&Deref(c.arguments[1])), 0, VT_I4);
               // Arguments that cannot be converted fall back to the empty text and 0; the count
               // the handlers leave is the result.
               const long after = FirePing(text.vt == VT_BSTR ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal)) : L"",
                                           count.vt == VT_I4 ? count.lVal : 0);
               VariantClear(&text);
               SetLong(c.result, after);
               return S_OK;
             }});
  AddMember({L"FireLater", 119, DISPATCH_METHOD, {L"Milliseconds", L"Text"}, false, [this](MemberCall& c) {
               VARIANT ms, text;
               VariantInit(&ms);
               VariantInit(&text);
               VariantChangeType(&ms, const_cast<VARIANT*>(&Deref(c.arguments[0])), 0, VT_I4);
               VariantChangeType(&text, const_cast<VARIANT*>(&Deref(c.arguments[1])), 0, VT_BSTR);
               // The timer id keys g_timers; the AddRef keeps this server alive until OnFireTimer
               // runs and releases it, even if every client lets go.
               const UINT_PTR id = SetTimer(nullptr, 0, ms.vt == VT_I4 ? static_cast<UINT>(ms.lVal) : 0, OnFireTimer);
               AddRef();
               g_timers[id] = {this, text.vt == VT_BSTR ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal)) : L""};
               VariantClear(&text);
               return S_OK;
             }});
  AddMember({L"Sinks", 120, kGet, {}, false, [this](MemberCall& c) {
               SetLong(c.result, static_cast<long>(events_.SinkCount()));
               return S_OK;
             }});
  AddMember({L"Quit", 121, DISPATCH_METHOD, {}, false, [](MemberCall&) {
               RequestQuit();
               return S_OK;
             }});
  // A property only (never a method): a call with empty parentheses finds
  // it at the second try.
  AddMember({L"Version", 122, DISPATCH_PROPERTYGET, {}, false, [](MemberCall& c) {
               SetText(c.result, L"1.0");
               return S_OK;
             }});
  // Keeps its caller waiting until another party has made the file (TRUE)
  // or the time is up (FALSE).
  AddMember({L"WaitForFile", 124, DISPATCH_METHOD, {L"Path", L"Milliseconds"}, false, [](MemberCall& c) {
               VARIANT path, limit;
               VariantInit(&path);
               VariantInit(&limit);
               if (FAILED(VariantChangeType(&path, const_cast<VARIANT*>(&Deref(c.arguments[0])), 0, VT_BSTR)) ||
                   FAILED(VariantChangeType(&limit, const_cast<VARIANT*>(&Deref(c.arguments[1])), 0, VT_I4)))
                 return DISP_E_TYPEMISMATCH;
               // With Milliseconds 1000 the file is checked about fifty times, 20 ms apart, before
               // the answer is FALSE; it is checked at least once even for 0.
               const ULONGLONG until = GetTickCount64() + static_cast<ULONG>(limit.lVal);
               bool found;
               while (!(found = GetFileAttributesW(path.bstrVal) != INVALID_FILE_ATTRIBUTES) && GetTickCount64() < until)
                 Sleep(20);
               VariantClear(&path);
               if (c.result) {
                 c.result->vt = VT_BOOL;
                 c.result->boolVal = found ? VARIANT_TRUE : VARIANT_FALSE;
               }
               return S_OK;
             }});
  AddMember({L"ProcessId", 123, kGet, {}, false, [](MemberCall& c) {
               SetLong(c.result, static_cast<long>(GetCurrentProcessId()));
               return S_OK;
             }});
}

}  // namespace orba::testserver
