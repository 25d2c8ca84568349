/*
 * Wraps COM objects as script values. A `DispatchObject` holds an `IUnknown`, and an `IDispatch`
 * when it has one, under `lock_`, and it joins a shared `ObjectRegistry` so that `ReleaseAll` can
 * drop every interface at the end of a run while the wrappers themselves live on. `Invoke`
 * resolves the member and named arguments to DISPIDs, builds `DISPPARAMS` in Automation's reversed
 * order, calls `IDispatch::Invoke`, and converts the result and any VAR arguments back.
 * `Enumerate` walks an `IEnumVARIANT`, found directly or via `_NewEnum`. Each operation prepares
 * COM on the calling thread and works on its own reference taken under the lock.
 */
#include "engine/com/win32/dispatch_object.h"

#include <string>
#include <vector>

#include "engine/com/win32/com_error_text.h"
#include "engine/com/win32/com_thread.h"
#include "engine/com/win32/variant_convert.h"
#include "engine/common/message_language.h"

namespace orba::com {
namespace {

std::u16string ReleasedText() {
  // The failure text for an object whose interfaces `ReleaseInterfaces` already dropped.
  return Msg(u"オブジェクトは実行の終わりに解放されました", u"The object was released at the end of the run");
}

// Variants that clear themselves.
class VariantList {
 public:
  explicit VariantList(size_t n) : items_(n) {
    // Every variant is initialised, so clearing on destruction is valid even for slots never
    // filled.
    for (VARIANT& v : items_) VariantInit(&v);
  }
  ~VariantList() {
    for (VARIANT& v : items_) VariantClear(&v);
  }
  VariantList(const VariantList&) = delete;
  VariantList& operator=(const VariantList&) = delete;
  VARIANT& operator[](size_t i) { return items_[i]; }
  VARIANT* data() { return items_.data(); }

 private:
  std::vector<VARIANT> items_;
};

template <typename T>
class Held {
 public:
  explicit Held(T* p = nullptr) : p_(p) {}
  ~Held() {
    if (p_) p_->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* get() const { return p_; }
  T** out() { return &p_; }
  T* operator->() const { return p_; }

 private:
  T* p_;
};

}  // namespace

// ---- ObjectRegistry --------------------------------------------------------------------

void ObjectRegistry::Add(DispatchObject* object) {
  std::lock_guard guard(lock_);
  objects_.insert(object);
}

void ObjectRegistry::Remove(DispatchObject* object) {
  std::lock_guard guard(lock_);
  objects_.erase(object);
}

size_t ObjectRegistry::LiveCount() {
  // Takes the registry lock, then each object's lock in turn, and counts only objects not yet
  // released.
  std::lock_guard guard(lock_);
  size_t live = 0;
  for (DispatchObject* o : objects_) {
    std::lock_guard objectGuard(o->lock_);
    if (!o->released_) ++live;
  }
  return live;
}

void ObjectRegistry::ReleaseAll() {
  // Held throughout, so that no other thread finishes destroying an object
  // in the list; a release that destroys objects on this thread (a server
  // dropping what it held) takes them out of the list on the way.
  std::lock_guard guard(lock_);
  const std::vector<DispatchObject*> snapshot(objects_.begin(), objects_.end());
  for (DispatchObject* o : snapshot) {
    // Entries erased while earlier objects were released are skipped rather than touched.
    if (objects_.count(o)) o->ReleaseInterfaces();
  }
}

// ---- DispatchObject ------------------------------------------------------------------------

lang::Value DispatchObject::Wrap(IUnknown* unknown, uint16_t kind, std::shared_ptr<ObjectRegistry> registry) {
  // A null interface still yields an object value of the requested kind, holding a null pointer.
  if (!unknown) return lang::Value::Object(nullptr, kind);
  // The pointer is treated as an `IDispatch` only when the value's kind says so.
  return lang::Value::Object(new DispatchObject(unknown, kind == lang::vt::kDispatch, std::move(registry)), kind);
}

DispatchObject::DispatchObject(IUnknown* unknown, bool isDispatch, std::shared_ptr<ObjectRegistry> registry)
    : registry_(std::move(registry)) {
  unknown_ = unknown;
  unknown_->AddRef();
  // An IDispatch handed over as one is used as it is (it may be one
  // dispinterface of several); a bare IUnknown is asked for one.
  if (isDispatch) {
    dispatch_ = static_cast<IDispatch*>(unknown);
    dispatch_->AddRef();
  } else if (FAILED(unknown_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_)))) {
    dispatch_ = nullptr;
  }
  IUnknown* identity = nullptr;
  // An `IUnknown` query gives the object's identity pointer; only its address is kept as a number
  // for comparison, and the reference is dropped at once.
  if (SUCCEEDED(unknown_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) {
    identity_ = reinterpret_cast<uintptr_t>(identity);
    identity->Release();
  } else {
    identity_ = reinterpret_cast<uintptr_t>(unknown_);
  }
  // The object is registered only after its interfaces are set up.
  if (registry_) registry_->Add(this);
}

DispatchObject::~DispatchObject() {
  // Leaving the registry first keeps `ReleaseAll` from reaching an object being destroyed.
  if (registry_) registry_->Remove(this);
  ReleaseInterfaces();
}

void DispatchObject::ReleaseInterfaces() {
  IUnknown* unknown;
  IDispatch* dispatch;
  {
    // The pointers are taken and cleared under the lock, but `Release` runs after it, so server
    // code that `Release` triggers never waits on `lock_`. A second call finds null pointers and
    // releases nothing.
    std::lock_guard guard(lock_);
    unknown = unknown_;
    dispatch = dispatch_;
    unknown_ = nullptr;
    dispatch_ = nullptr;
    released_ = true;
  }
  if (dispatch) dispatch->Release();
  if (unknown) unknown->Release();
}

IDispatch* DispatchObject::NewDispatchReference() {
  // The caller owns the returned reference, which is null once released or when no `IDispatch` was
  // obtained.
  std::lock_guard guard(lock_);
  if (dispatch_) dispatch_->AddRef();
  return dispatch_;
}

IUnknown* DispatchObject::NewUnknownReference() {
  std::lock_guard guard(lock_);
  if (unknown_) unknown_->AddRef();
  return unknown_;
}

IDispatch* DispatchObject::DispatchOrFailure(InvokeOutcome& failure) {
  IDispatch* dispatch = NewDispatchReference();
  if (dispatch) return dispatch;
  std::lock_guard guard(lock_);
  // A released object fails as disconnected with the released text; one that never had an
  // `IDispatch` fails as no interface.
  failure = released_ ? InvokeOutcome::Failure(RPC_E_DISCONNECTED, ReleasedText())
                      : InvokeOutcome::Failure(E_NOINTERFACE, HresultText(E_NOINTERFACE));
  return nullptr;
}

InvokeOutcome DispatchObject::Invoke(std::u16string_view member, InvokeKind kind, std::span<MemberArgument> arguments,
                                     const lang::Value* putValue, lang::Value& result) {
  // The preparation result is not checked; a thread COM cannot use fails at the calls that follow.
  PrepareComThread();
  InvokeOutcome failure;
  Held<IDispatch> dispatch(DispatchOrFailure(failure));
  if (!dispatch.get()) return failure;

  // Positional arguments first, then the named ones, each in script order.
  std::vector<size_t> order;
  // Two passes keep script order within each group: with arguments (a, x:=b, c), order is [0, 2,
  // 1].
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < arguments.size(); ++i)
      if (arguments[i].name.empty() == (pass == 0)) order.push_back(i);
  // `names[0]` is the member, so `ids[0]` is its DISPID; the named arguments' names follow in
  // order.
  std::vector<std::wstring> names{std::wstring(member.begin(), member.end())};
  for (size_t i : order)
    if (!arguments[i].name.empty()) names.emplace_back(arguments[i].name.begin(), arguments[i].name.end());
  std::vector<LPOLESTR> namePointers;
  for (std::wstring& n : names) namePointers.push_back(n.data());
  std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
  const LCID locale = GetUserDefaultLCID();
  HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, namePointers.data(), static_cast<UINT>(names.size()), locale,
                                       ids.data());
  if (FAILED(hr)) return InvokeOutcome::Failure(hr, HresultText(hr));

  // Automation takes the arguments last-first; a put's value comes before
  // them all, with DISPID_PROPERTYPUT as its name. The named ones are the
  // last written, so they lead in reverse order.
  const size_t extra = putValue ? 1 : 0;
  VariantList args(arguments.size() + extra);
  VariantList copies(arguments.size());  // what VAR arguments point to
  std::vector<DISPID> namedIds;
  std::u16string error;
  if (putValue) {
    if (!ValueToVariant(*putValue, args[0], error)) return InvokeOutcome::Failure(DISP_E_TYPEMISMATCH, error);
    namedIds.push_back(DISPID_PROPERTYPUT);
  }
  size_t slot = extra;
  size_t nameIndex = names.size();
  // Walks order backwards while slots count up. For (a, x:=b, c) with a put, the slots are put
  // value, b, c, a, and `namedIds` is [`DISPID_PROPERTYPUT`, `ids[1]`], so each named id lines up
  // with its leading slot.
  for (size_t k = order.size(); k-- > 0; ++slot) {
    const size_t i = order[k];
    MemberArgument& a = arguments[i];
    if (!a.name.empty()) namedIds.push_back(ids[--nameIndex]);
    VARIANT& v = args[slot];
    if (a.missing) {
      // The Automation convention for an omitted optional parameter.
      v.vt = VT_ERROR;
      v.scode = DISP_E_PARAMNOTFOUND;
      continue;
    }
    // A VAR argument's value is converted into `copies[i]`, indexed by its script position, and
    // the slot passes a pointer to it, so the callee's change lands there.
    VARIANT& target = a.byRef ? copies[i] : v;
    if (!ValueToVariant(a.value, target, error)) return InvokeOutcome::Failure(DISP_E_TYPEMISMATCH, error);
    if (a.byRef) {
      v.vt = VT_BYREF | VT_VARIANT;
      v.pvarVal = &copies[i];
    }
  }

  // The named count includes the put value's `DISPID_PROPERTYPUT`.
  DISPPARAMS params{args.data(), namedIds.empty() ? nullptr : namedIds.data(),
                    static_cast<UINT>(arguments.size() + extra), static_cast<UINT>(namedIds.size())};
  VariantList out(1);
  EXCEPINFO exception{};
  UINT argumentError = 0;
  const bool put = kind == InvokeKind::kPut || kind == InvokeKind::kPutRef;
  // `InvokeKind` values are passed as the dispatch flags; a put passes no result variant.
  hr = dispatch->Invoke(ids[0], IID_NULL, locale, static_cast<WORD>(kind), &params, put ? nullptr : &out[0],
                        &exception, &argumentError);
  if (FAILED(hr)) {
    // Exception information is always taken so its strings are freed; its text is kept only for
    // `DISP_E_EXCEPTION`, and other failures use the HRESULT's text.
    std::u16string text = TakeExceptionText(exception);
    if (hr != DISP_E_EXCEPTION) text = HresultText(hr);
    return InvokeOutcome::Failure(hr, text);
  }
  // Called on success only to free any strings the callee filled in.
  TakeExceptionText(exception);
  const std::shared_ptr<ObjectRegistry>& registry = registry_;
  // A result that cannot be converted fails the call, and no VAR argument is then written back.
  if (!put && !VariantToValue(out[0], registry, result, error)) return InvokeOutcome::Failure(DISP_E_TYPEMISMATCH, error);
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (!arguments[i].byRef || arguments[i].missing) continue;
    lang::Value changed;
    // A VAR copy that cannot be converted leaves the script's value as it was, with no failure.
    if (VariantToValue(copies[i], registry, changed, error)) arguments[i].value = std::move(changed);
  }
  return InvokeOutcome::Success();
}

InvokeOutcome DispatchObject::Enumerate(std::vector<lang::Value>& items) {
  PrepareComThread();
  Held<IEnumVARIANT> enumerator;
  Held<IUnknown> unknown(NewUnknownReference());
  if (!unknown.get()) return InvokeOutcome::Failure(RPC_E_DISCONNECTED, ReleasedText());
  // An enumerator itself (what _NewEnum gives) is walked directly.
  if (FAILED(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(enumerator.out())))) {
    *enumerator.out() = nullptr;
    InvokeOutcome failure;
    Held<IDispatch> dispatch(DispatchOrFailure(failure));
    if (!dispatch.get()) return failure;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantList out(1);
    EXCEPINFO exception{};
    // `_NewEnum` is invoked as either a method or a property get.
    HRESULT hr = dispatch->Invoke(DISPID_NEWENUM, IID_NULL, GetUserDefaultLCID(), DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                  &none, &out[0], &exception, nullptr);
    if (FAILED(hr)) {
      std::u16string text = TakeExceptionText(exception);
      if (hr != DISP_E_EXCEPTION) text = HresultText(hr);
      return InvokeOutcome::Failure(hr, text);
    }
    TakeExceptionText(exception);
    // Only an object result can yield an enumerator. The query takes its own reference, since
    // `out` clears its variant on scope exit.
    IUnknown* holder = (out[0].vt == VT_UNKNOWN || out[0].vt == VT_DISPATCH) ? out[0].punkVal : nullptr;
    hr = holder ? holder->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(enumerator.out())) : E_NOINTERFACE;
    if (FAILED(hr)) {
      *enumerator.out() = nullptr;
      return InvokeOutcome::Failure(hr, HresultText(hr));
    }
  }
  for (;;) {
    VariantList item(1);
    ULONG fetched = 0;
    // Each item variant is cleared at the end of its iteration; `S_FALSE` or zero fetched ends the
    // walk.
    const HRESULT hr = enumerator->Next(1, &item[0], &fetched);
    if (FAILED(hr)) return InvokeOutcome::Failure(hr, HresultText(hr));
    if (hr != S_OK || fetched == 0) break;
    // The cap counts any items the caller already had. On any failure, items fetched so far stay
    // appended.
    if (items.size() >= kMaxArrayElements) return InvokeOutcome::Failure(E_OUTOFMEMORY, HresultText(E_OUTOFMEMORY));
    lang::Value value;
    std::u16string error;
    if (!VariantToValue(item[0], registry_, value, error)) return InvokeOutcome::Failure(DISP_E_TYPEMISMATCH, error);
    items.push_back(std::move(value));
  }
  return InvokeOutcome::Success();
}

DispatchObject* AsDispatchObject(const lang::Value& value) {
  if (!value.IsObjectKind()) return nullptr;
  // Yields null for an object value that is not a `DispatchObject`.
  return dynamic_cast<DispatchObject*>(value.ObjectPointer());
}

}  // namespace orba::com
