/*
 * Builds, in memory, the type library that describes the test server. It has a dispinterface for
 * the server object with FireEvent, a dispinterface for its events with Ping and Done, and a
 * coclass that implements the first and names the second as its default source. Build chains every
 * step on the previous HRESULT, so the first failure skips the rest, and then releases every
 * intermediate interface whatever step it reached. ServerTypeInfo keeps the result in a
 * function-local static, so callers share one ITypeInfo, and a failed build stays null for the
 * process.
 */
#include "type_library.h"

#include <oleauto.h>

#include <vector>

#include "server_ids.h"

namespace orba::testserver {
namespace {

// {00020430-0000-0000-C000-000000000046}: the standard OLE library with IDispatch.
constexpr GUID kStdOle = {0x00020430, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Releases and clears the pointer, so it does nothing on null or on a second call; Build relies on
// this to release every local whichever step failed.
template <typename T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Adds `base` as implemented type `index` of `info`.
HRESULT Implement(ICreateTypeInfo* info, UINT index, ITypeInfo* base, INT flags) {
  // AddRefTypeInfo gives `base` a reference handle inside this library, which AddImplType needs;
  // flags of 0 skip SetImplTypeFlags.
  HREFTYPE reference = 0;
  HRESULT hr = info->AddRefTypeInfo(base, &reference);
  if (SUCCEEDED(hr)) hr = info->AddImplType(index, reference);
  if (SUCCEEDED(hr) && flags) hr = info->SetImplTypeFlags(index, flags);
  return hr;
}

// One dispatch method to declare; `types` must have an entry for each of `parameters`, index for
// index.
struct Function {
  const wchar_t* name;
  DISPID id;
  std::vector<const wchar_t*> parameters;
  std::vector<VARTYPE> types;  // VT_BYREF marks a VAR parameter
};

HRESULT AddFunctions(ICreateTypeInfo* info, const std::vector<Function>& functions) {
  for (UINT i = 0; i < functions.size(); ++i) {
    const Function& f = functions[i];
    // `pointed` holds the target types of the VAR parameters; it is sized before the loop so the
    // lptdesc pointers into it stay valid until AddFuncDesc has read them.
    std::vector<TYPEDESC> pointed(f.parameters.size());
    std::vector<ELEMDESC> parameters(f.parameters.size());
    for (size_t p = 0; p < f.parameters.size(); ++p) {
      const VARTYPE type = f.types[p];
      ELEMDESC& e = parameters[p];
      e = ELEMDESC{};
      // Example: Ping's Count, VT_BYREF | VT_I4, becomes a VT_PTR to a VT_I4 marked in and out, so
      // the sink receives a pointer it can write through.
      if (type & VT_BYREF) {
        pointed[p].vt = static_cast<VARTYPE>(type & ~VT_BYREF);
        e.tdesc.vt = VT_PTR;
        e.tdesc.lptdesc = &pointed[p];
        e.paramdesc.wParamFlags = PARAMFLAG_FIN | PARAMFLAG_FOUT;
      } else {
        e.tdesc.vt = type;
        e.paramdesc.wParamFlags = PARAMFLAG_FIN;
      }
    }
    FUNCDESC desc{};
    desc.memid = f.id;
    desc.funckind = FUNC_DISPATCH;
    desc.invkind = INVOKE_FUNC;
    desc.callconv = CC_STDCALL;
    desc.cParams = static_cast<SHORT>(parameters.size());
    desc.lprgelemdescParam = parameters.empty() ? nullptr : parameters.data();
    desc.elemdescFunc.tdesc.vt = VT_EMPTY;
    HRESULT hr = info->AddFuncDesc(i, &desc);
    if (FAILED(hr)) return hr;
    // SetFuncAndParamNames takes the function name first and then one name per parameter, so Ping
    // gets three names and Done one; the loop index is both the function's position and the index
    // these names go to.
    std::vector<LPOLESTR> names{const_cast<LPOLESTR>(f.name)};
    for (const wchar_t* p : f.parameters) names.push_back(const_cast<LPOLESTR>(p));
    hr = info->SetFuncAndParamNames(i, names.data(), static_cast<UINT>(names.size()));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The new dispinterface gets IDispatch, taken from the standard OLE library, as its implemented
// type 0.
HRESULT NewDispinterface(ICreateTypeLib2* library, const wchar_t* name, const IID& iid, ITypeInfo* dispatch,
                         const std::vector<Function>& functions, ICreateTypeInfo** out) {
  HRESULT hr = library->CreateTypeInfo(const_cast<LPOLESTR>(name), TKIND_DISPATCH, out);
  if (SUCCEEDED(hr)) hr = (*out)->SetGuid(iid);
  if (SUCCEEDED(hr)) hr = Implement(*out, 0, dispatch, 0);
  if (SUCCEEDED(hr)) hr = AddFunctions(*out, functions);
  return hr;
}

ITypeInfo* Build() {
  ITypeLib* standard = nullptr;
  ITypeInfo* dispatch = nullptr;
  ICreateTypeLib2* library = nullptr;
  ICreateTypeInfo* server = nullptr;
  ICreateTypeInfo* events = nullptr;
  ICreateTypeInfo* coclass = nullptr;
  ITypeInfo* serverInfo = nullptr;
  ITypeInfo* eventsInfo = nullptr;
  ITypeInfo* result = nullptr;
  ITypeLib* made = nullptr;
  HRESULT hr = LoadRegTypeLib(kStdOle, 2, 0, LOCALE_NEUTRAL, &standard);
  if (SUCCEEDED(hr)) hr = standard->GetTypeInfoOfGuid(IID_IDispatch, &dispatch);
  // CreateTypeLib2 needs a file name, but Build never saves the library, so it exists only in
  // memory.
  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, path);
  lstrcatW(path, L"OrbaTestServer-unsaved.tlb");
  if (SUCCEEDED(hr)) hr = CreateTypeLib2(SYS_WIN64, path, &library);
  if (SUCCEEDED(hr)) hr = library->SetGuid(kLibraryId);
  if (SUCCEEDED(hr)) hr = library->SetName(const_cast<LPOLESTR>(L"OrbaTestLibrary"));
  if (SUCCEEDED(hr)) hr = library->SetVersion(1, 0);
  // FireEvent has DISPID 300 and plain in parameters; the event methods take the DISPIDs
  // kPingEvent and kDoneEvent.
  if (SUCCEEDED(hr))
    hr = NewDispinterface(library, kServerInterfaceName, kServerIid, dispatch,
                          {{L"FireEvent", 300, {L"Text", L"Count"}, {VT_BSTR, VT_I4}}}, &server);
  if (SUCCEEDED(hr))
    hr = NewDispinterface(library, kEventsInterfaceName, kEventsIid, dispatch,
                          {{L"Ping", kPingEvent, {L"Text", L"Count"}, {VT_BSTR, VT_BYREF | VT_I4}},
                           {L"Done", kDoneEvent, {}, {}}},
                          &events);
  if (SUCCEEDED(hr)) hr = server->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&serverInfo));
  if (SUCCEEDED(hr)) hr = events->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&eventsInfo));
  if (SUCCEEDED(hr)) hr = library->CreateTypeInfo(const_cast<LPOLESTR>(L"TestServer"), TKIND_COCLASS, &coclass);
  if (SUCCEEDED(hr)) hr = coclass->SetGuid(kClsid);
  if (SUCCEEDED(hr)) hr = Implement(coclass, 0, serverInfo, IMPLTYPEFLAG_FDEFAULT);
  // Marking the events dispinterface both default and source is what tells a client, from the
  // coclass, which interface to connect its sink to.
  if (SUCCEEDED(hr)) hr = Implement(coclass, 1, eventsInfo, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  // All three types are laid out before the library is queried as ITypeLib and searched for the
  // server interface.
  if (SUCCEEDED(hr)) hr = server->LayOut();
  if (SUCCEEDED(hr)) hr = events->LayOut();
  if (SUCCEEDED(hr)) hr = coclass->LayOut();
  if (SUCCEEDED(hr)) hr = library->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(&made));
  if (SUCCEEDED(hr)) hr = made->GetTypeInfoOfGuid(kServerIid, &result);
  // On any failure the caller gets null rather than a partly built type.
  if (FAILED(hr)) result = nullptr;
  // The result holds its own reference from GetTypeInfoOfGuid, so every builder and loaded
  // interface can be released here.
  Release(made);
  Release(eventsInfo);
  Release(serverInfo);
  Release(coclass);
  Release(events);
  Release(server);
  Release(library);
  Release(dispatch);
  Release(standard);
  return result;
}

}  // namespace

ITypeInfo* ServerTypeInfo() {
  // Built on the first call only; C++ makes this initialization thread-safe, and a null result is
  // never retried.
  static ITypeInfo* info = Build();  // kept for the life of the process
  return info;
}

}  // namespace orba::testserver
