/*
 * Connects script values' COM objects to their event interfaces and turns incoming events into
 * script calls. Connect finds the interface IID and the event DISPID by walking the object's type
 * library, then either adds a route to an existing slot for the same object and interface or fills
 * a free slot with a new EventSink and advises the connection point. The server calls the sink's
 * Invoke, which passes the slot index and DISPID to Deliver; Deliver copies the matching route
 * under the lock, converts the arguments, runs the handler through the runner and writes
 * by-reference arguments back. Release unadvises and detaches one sink; Disconnect and the
 * destructor apply it to one object's slots or to all.
 */
#include "engine/com/win32/event_sinks.h"

#include <ocidl.h>

#include <atomic>

#include "engine/com/win32/com_error_text.h"
#include "engine/com/win32/dispatch_object.h"
#include "engine/com/win32/variant_convert.h"
#include "engine/common/string_helpers.h"

namespace orba::com {

// The IDispatch a connection point calls. It knows its slot only; the table
// does the rest. Detached when its connection is released, so that a late
// call does nothing.
class EventSink final : public IDispatch {
 public:
  // The sink starts with one reference, which belongs to the slot; Advise makes the connection
  // point take its own.
  EventSink(EventSinks& owner, size_t slot, const IID& iid) : owner_(&owner), slot_(slot), iid_(iid) {}

  // After this, Invoke returns S_OK without touching the table, even while the server still holds
  // references to the sink.
  void Detach() { owner_.store(nullptr); }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = (riid == IID_IUnknown || riid == IID_IDispatch || riid == iid_) ? static_cast<IDispatch*>(this) : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // Events arrive by DISPID only, so names never need resolving here.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    EventSinks* owner = owner_.load();
    // A detached sink, or a call without parameters, is acknowledged and ignored.
    if (!owner || !params) return S_OK;
    return owner->Deliver(slot_, id, params);
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::atomic<EventSinks*> owner_;
  size_t slot_;
  IID iid_;
};

namespace {

std::u16string Upper(const wchar_t* text, UINT length) {
  // On Windows wchar_t and char16_t are both 16-bit units, so the text is reinterpreted without
  // conversion.
  return UpperCase(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// With MEMBERID_NIL this yields the type's own name, otherwise the named member's; an empty string
// when the documentation cannot be read.
std::u16string NameOf(ITypeInfo* info, MEMBERID member) {
  BSTR name = nullptr;
  if (FAILED(info->GetDocumentation(member, &name, nullptr, nullptr, nullptr)) || !name) return {};
  std::u16string upper = Upper(name, SysStringLen(name));
  SysFreeString(name);
  return upper;
}

std::u16string GuidText(const IID& iid) {
  wchar_t text[64];
  const int n = StringFromGUID2(iid, text, 64);
  // StringFromGUID2 counts the terminator, so n - 1 characters are kept; the braced, upper-cased
  // text can then be compared with a GUID the script wrote.
  return n > 1 ? Upper(text, static_cast<UINT>(n - 1)) : std::u16string();
}

// Looks through the source interfaces of the classes in the object's type
// library for `interfaceName` (upper case; a name or a GUID in braces) and
// its function `event`.
bool FindEvent(IDispatch* source, const std::u16string& interfaceName, const std::u16string& event, IID& iid,
               DISPID& id) {
  ITypeInfo* info = nullptr;
  // The search starts from the type info the object itself reports and moves to the library that
  // contains it, so only classes of that library are examined.
  if (FAILED(source->GetTypeInfo(0, GetUserDefaultLCID(), &info)) || !info) return false;
  ITypeLib* library = nullptr;
  UINT index = 0;
  const HRESULT hr = info->GetContainingTypeLib(&library, &index);
  info->Release();
  if (FAILED(hr) || !library) return false;
  bool found = false;
  const UINT types = library->GetTypeInfoCount();
  for (UINT t = 0; t < types && !found; ++t) {
    TYPEKIND kind;
    ITypeInfo* coclass = nullptr;
    if (FAILED(library->GetTypeInfoType(t, &kind)) || kind != TKIND_COCLASS) continue;
    if (FAILED(library->GetTypeInfo(t, &coclass))) continue;
    TYPEATTR* classAttr = nullptr;
    if (SUCCEEDED(coclass->GetTypeAttr(&classAttr))) {
      for (UINT i = 0; i < classAttr->cImplTypes && !found; ++i) {
        INT flags = 0;
        HREFTYPE reference;
        ITypeInfo* candidate = nullptr;
        // Only interfaces a class marks as sources (outgoing) are candidates.
        if (FAILED(coclass->GetImplTypeFlags(i, &flags)) || !(flags & IMPLTYPEFLAG_FSOURCE)) continue;
        if (FAILED(coclass->GetRefTypeOfImplType(i, &reference)) ||
            FAILED(coclass->GetRefTypeInfo(reference, &candidate)))
          continue;
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(candidate->GetTypeAttr(&attr))) {
          // A match stops both loops through `found`, even when the event then turns out to be
          // missing, so a later interface of the same name is never tried.
          if (NameOf(candidate, MEMBERID_NIL) == interfaceName || GuidText(attr->guid) == interfaceName) {
            // The first source interface of that name decides.
            found = true;
            iid = attr->guid;
            // Zero marks that no function of that name has been found yet, and it is also what
            // makes the final result false.
            id = 0;
            for (UINT f = 0; f < attr->cFuncs && id == 0; ++f) {
              FUNCDESC* desc = nullptr;
              if (FAILED(candidate->GetFuncDesc(f, &desc))) continue;
              if (NameOf(candidate, desc->memid) == event) id = desc->memid;
              candidate->ReleaseFuncDesc(desc);
            }
          }
          candidate->ReleaseTypeAttr(attr);
        }
        candidate->Release();
      }
      coclass->ReleaseTypeAttr(classAttr);
    }
    coclass->Release();
  }
  library->Release();
  return found && id != 0;
}

// Whether the object's top-level application (Parent after Parent until an
// object is its own) is Excel or Word: their events come in the order the
// server sends them.
bool IsOfficeObject(const lang::Value& source) {
  lang::Value current = source;
  for (int depth = 0; depth < 32; ++depth) {
    // The walk gives up after 32 levels and returns false on any failed read or non-object Parent.
    AutomationObject* object = AsAutomationObject(current);
    if (!object) return false;
    lang::Value parent;
    if (!object->Invoke(u"Parent", InvokeKind::kMethodOrGet, {}, nullptr, parent).ok) return false;
    AutomationObject* parentObject = AsAutomationObject(parent);
    if (!parentObject) return false;
    // The top is reached when Parent returns an object with the same identity as its child.
    if (parentObject->Identity() == object->Identity()) {
      lang::Value name;
      if (!object->Invoke(u"name", InvokeKind::kMethodOrGet, {}, nullptr, name).ok || !name.IsString()) return false;
      const std::u16string upper = UpperCase(name.StringText());
      // The leading space in each search string means the words must follow another word in the
      // application name.
      return upper.find(u" EXCEL") != std::u16string::npos || upper.find(u" WORD") != std::u16string::npos;
    }
    current = parent;
  }
  return false;
}

// Writes the handler's value back into a by-reference event argument of
// a numeric, Boolean or object kind.
void WriteBack(VARIANT& argument, const lang::Value& value) {
  // Only pointer-based arguments can carry a change back; a by-value argument or a null pointer is
  // left alone.
  const VARTYPE base = argument.vt & ~VT_BYREF;
  if (!(argument.vt & VT_BYREF) || !argument.byref) return;
  VARIANT v;
  VariantInit(&v);
  std::u16string error;
  // A value that cannot become a VARIANT leaves the argument unchanged.
  if (!ValueToVariant(value, v, error)) return;
  if (base == VT_BOOL) {
    VARIANT asNumber;
    VariantInit(&asNumber);
    // A Boolean is taken as any value whose numeric conversion is non-zero; a value with no
    // numeric form gives false.
    const bool isTrue = SUCCEEDED(VariantChangeType(&asNumber, &v, 0, VT_R8)) ? asNumber.dblVal != 0 : false;
    *argument.pboolVal = isTrue ? VARIANT_TRUE : VARIANT_FALSE;
    VariantClear(&v);
    return;
  }
  switch (base) {
    // Other kinds, strings among them, are never written back.
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_UI1: case VT_DISPATCH:
      break;
    default:
      VariantClear(&v);
      return;
  }
  // When the value cannot be converted to the argument's kind, the argument keeps its old
  // contents.
  if (SUCCEEDED(VariantChangeType(&v, &v, 0, base))) {
    switch (base) {
      case VT_I2: *argument.piVal = v.iVal; break;
      case VT_I4: *argument.plVal = v.lVal; break;
      case VT_R4: *argument.pfltVal = v.fltVal; break;
      case VT_R8: *argument.pdblVal = v.dblVal; break;
      case VT_UI1: *argument.pbVal = v.bVal; break;
      case VT_DISPATCH:
        if (*argument.ppdispVal) (*argument.ppdispVal)->Release();
        *argument.ppdispVal = v.pdispVal;  // the argument takes the reference
        // Emptying the local VARIANT keeps VariantClear from releasing the reference just handed
        // over.
        v.vt = VT_EMPTY;
        break;
    }
  }
  VariantClear(&v);
}

}  // namespace

// Passing null disconnects every slot, so no sink can reach the table after it is gone.
EventSinks::~EventSinks() { Disconnect(nullptr); }

EventSinks::Result EventSinks::Connect(const lang::Value& source, std::u16string_view interfaceName,
                                       std::u16string_view event, const std::u16string& function,
                                       const std::u16string& context, std::u16string& error) {
  DispatchObject* object = AsDispatchObject(source);
  // An object whose interfaces were already released by the end of the run yields no dispatch and
  // is reported as an unknown event.
  IDispatch* dispatch = object ? object->NewDispatchReference() : nullptr;
  if (!dispatch) return Result::kEventNotFound;
  IID iid{};
  DISPID id = 0;
  // Interface and event names are trimmed and upper-cased to match the upper-case type names
  // FindEvent compares against.
  const bool found = FindEvent(dispatch, UpperCase(TrimBlanks(interfaceName)), UpperCase(TrimBlanks(event)), iid, id);
  if (!found) {
    dispatch->Release();
    return Result::kEventNotFound;
  }
  const Route route{id, UpperCase(function), context};
  std::lock_guard guard(lock_);
  // The same object and interface: one more event on the same connection
  // (or a new handler for one already there).
  for (Slot& slot : slots_) {
    // Free slots are skipped; an existing connection is matched by the object's identity and the
    // interface, not by the value itself.
    if (!slot.sink || slot.identity != object->Identity() || slot.iid != iid) continue;
    // The connection already holds the object, so the extra reference taken above is dropped.
    dispatch->Release();
    for (Route& r : slot.routes) {
      // Routing the same DISPID again replaces its handler instead of adding a second one.
      if (r.id == id) {
        r = route;
        return Result::kConnected;
      }
    }
    slot.routes.push_back(route);
    return Result::kConnected;
  }
  size_t index = 0;
  while (index < slots_.size() && slots_[index].sink) ++index;
  if (index == slots_.size()) slots_.emplace_back();
  // The slot is filled before the connection is made: an event may arrive
  // while the connecting calls are still under way.
  auto* sink = new EventSink(*this, index, iid);
  Slot& slot = slots_[index];
  slot.source = source;
  slot.identity = object->Identity();
  slot.iid = iid;
  slot.routes = {route};
  slot.sink = sink;
  IConnectionPointContainer* container = nullptr;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
  HRESULT hr = dispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(iid, &point);
  // The lock is recursive, so an event the server raises during Advise on this thread can still
  // enter Deliver.
  if (SUCCEEDED(hr)) hr = point->Advise(static_cast<IDispatch*>(sink), &cookie);
  // Indexed again rather than through `slot`, because growth of slots_ during these calls would
  // invalidate that reference.
  slots_[index].cookie = cookie;
  if (point) point->Release();
  if (container) container->Release();
  dispatch->Release();
  if (FAILED(hr)) {
    Slot& failed = slots_[index];
    // Detaching before dropping the slot's reference makes any call the server had already started
    // do nothing.
    failed.sink->Detach();
    failed.sink->Release();
    failed = Slot{};
    error = HresultText(hr);
    return Result::kFailed;
  }
  // Decided after the connection is made, so an event raised during Advise gets its arguments in
  // declaration order.
  slots_[index].office = IsOfficeObject(source);
  return Result::kConnected;
}

void EventSinks::Release(Slot& slot) {
  if (!slot.sink) return;
  // When the run's registry has already released the object's interfaces, no Unadvise is possible,
  // but the sink is still detached and freed.
  if (DispatchObject* object = AsDispatchObject(slot.source)) {
    if (IDispatch* dispatch = object->NewDispatchReference()) {
      IConnectionPointContainer* container = nullptr;
      IConnectionPoint* point = nullptr;
      if (SUCCEEDED(dispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
          SUCCEEDED(container->FindConnectionPoint(slot.iid, &point)))
        point->Unadvise(slot.cookie);  // errors ignored: the server may be gone
      if (point) point->Release();
      if (container) container->Release();
      dispatch->Release();
    }
  }
  slot.sink->Detach();
  slot.sink->Release();
  slot.sink = nullptr;
  slot.source = lang::Value();
  // Identity, IID and cookie are left as they were; a null sink alone marks the slot free.
  slot.routes.clear();
}

void EventSinks::Disconnect(const lang::Value* source) {
  std::lock_guard guard(lock_);
  // A value holding no automation object gives identity 0.
  const uintptr_t identity = source && AsAutomationObject(*source) ? AsAutomationObject(*source)->Identity() : 0;
  for (Slot& slot : slots_) {
    if (source && slot.identity != identity) continue;
    Release(slot);
  }
}

size_t EventSinks::ConnectedCount() {
  std::lock_guard guard(lock_);
  size_t n = 0;
  for (const Slot& slot : slots_)
    if (slot.sink) ++n;
  return n;
}

HRESULT EventSinks::Deliver(size_t index, DISPID id, DISPPARAMS* params) {
  Route route;
  bool office = false;
  std::shared_ptr<ObjectRegistry> registry;
  {
    std::lock_guard guard(lock_);
    // An index past the table or a freed slot means the connection is gone; the event is
    // acknowledged and dropped.
    if (index >= slots_.size() || !slots_[index].sink) return S_OK;
    const Slot& slot = slots_[index];
    bool routed = false;
    for (const Route& r : slot.routes) {  // the last equal entry wins
      if (r.id == id) {
        route = r;
        routed = true;
      }
    }
    // Unrouted DISPIDs and routes without a function are acknowledged without calling anything.
    if (!routed || route.function.empty()) return S_OK;
    office = slot.office;
    // Object arguments are wrapped in the source's registry, so they are released with the same
    // run.
    if (DispatchObject* object = AsDispatchObject(slot.source)) registry = object->Registry();
  }
  try {
    const UINT count = params->cArgs;
    // rgvarg holds the last argument first: the script gets them in
    // declaration order, except from Excel and Word.
    std::vector<lang::Value> values(count);
    for (UINT k = 0; k < count; ++k) {
      std::u16string error;
      // For three arguments in declaration order, rgvarg[0] goes to values[2] and rgvarg[2] to
      // values[0]; for the two office applications, rgvarg[k] stays at values[k].
      const UINT position = office ? k : count - 1 - k;
      // A conversion error is dropped, leaving that parameter as its default value.
      VariantToValue(params->rgvarg[k], registry, values[position], error);
    }
    runner_.RunEventHandler(route.context, route.function, values, id);
    // The same index mapping is used so each handler value returns to the argument it came from.
    for (UINT k = 0; k < count; ++k) WriteBack(params->rgvarg[k], values[office ? k : count - 1 - k]);
  } catch (...) {
    // No exception may cross back into the COM server; S_FALSE reports that the event was not
    // handled.
    return S_FALSE;
  }
  return S_OK;
}

}  // namespace orba::com
