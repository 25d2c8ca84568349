// OrbaTestServer.exe: an out-of-process automation server for the COM
// tests (see README.md).
//
//   OrbaTestServer.exe /RegServer     registers OrbaTest.Server machine-wide
//   OrbaTestServer.exe /UnregServer   removes the registration
//   OrbaTestServer.exe -Embedding     started by COM: serves objects until the last one goes
//   OrbaTestServer.exe /active NAME   one object named NAME in the running object table,
//                                     until its Quit (or two minutes)
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <string>

#include "server_ids.h"
#include "test_server.h"

namespace orba::testserver {
namespace {

constexpr const wchar_t* kDispatchProxy = L"{00020420-0000-0000-C000-000000000046}";
constexpr UINT kLongestLife = 120 * 1000;  // a server left behind by a failed test ends by itself

std::atomic<long> g_objects{0};
std::atomic<bool> g_servedAny{false};
DWORD g_mainThread = 0;

std::wstring GuidText(const GUID& guid) {
  wchar_t text[64];
  StringFromGUID2(guid, text, 64);
  return text;
}

bool SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) != 0)
    return false;
  const LONG rc = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return rc == 0;
}

// Machine-wide: Wine looks up ProgIDs there only.
int Register() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring classes = L"Software\\Classes\\";
  const std::wstring clsid = GuidText(kClsid);
  bool ok = SetValue(classes + kProgId, nullptr, L"ORBA test server") &&
            SetValue(classes + kProgId + L"\\CLSID", nullptr, clsid) &&
            SetValue(classes + L"CLSID\\" + clsid, nullptr, L"ORBA test server") &&
            SetValue(classes + L"CLSID\\" + clsid + L"\\LocalServer32", nullptr, std::wstring(L"\"") + path + L"\"") &&
            SetValue(classes + L"CLSID\\" + clsid + L"\\ProgID", nullptr, kProgId);
  // Both dispinterfaces go across processes through the standard IDispatch proxy.
  for (const IID& iid : {kServerIid, kEventsIid}) {
    const std::wstring key = classes + L"Interface\\" + GuidText(iid);
    ok = ok && SetValue(key, nullptr, iid == kServerIid ? kServerInterfaceName : kEventsInterfaceName) &&
         SetValue(key + L"\\ProxyStubClsid32", nullptr, kDispatchProxy) &&
         SetValue(key + L"\\ProxyStubClsid", nullptr, kDispatchProxy);
  }
  return ok ? 0 : 1;
}

int Unregister() {
  const std::wstring classes = L"Software\\Classes\\";
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (classes + kProgId).c_str());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (classes + L"CLSID\\" + GuidText(kClsid)).c_str());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (classes + L"Interface\\" + GuidText(kServerIid)).c_str());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (classes + L"Interface\\" + GuidText(kEventsIid)).c_str());
  return 0;
}

class Factory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    *out = (riid == IID_IUnknown || riid == IID_IClassFactory) ? static_cast<IClassFactory*>(this) : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* server = new TestServer(L"OrbaTest");
    const HRESULT hr = server->QueryInterface(riid, out);
    server->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

void RunMessageLoop() {
  SetTimer(nullptr, 0, kLongestLife, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(4); });
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int Serve() {
  Factory factory;
  DWORD cookie = 0;
  if (FAILED(CoRegisterClassObject(kClsid, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) return 2;
  RunMessageLoop();
  CoRevokeClassObject(cookie);
  return 0;
}

int ServeActive(const std::wstring& name) {
  auto* server = new TestServer(name);
  DWORD cookie = 0;
  if (FAILED(RegisterActiveObject(static_cast<IDispatch*>(server), kClsid, ACTIVEOBJECT_STRONG, &cookie))) {
    server->Release();
    return 2;
  }
  RunMessageLoop();
  RevokeActiveObject(cookie, nullptr);
  server->Release();
  return 0;
}

}  // namespace

void ObjectCreated() {
  ++g_objects;
  g_servedAny = true;
}

void ObjectDestroyed() {
  // The last object of a server started by COM ends the server.
  if (--g_objects == 0 && g_servedAny) PostThreadMessageW(g_mainThread, WM_QUIT, 0, 0);
}

void RequestQuit() { PostThreadMessageW(g_mainThread, WM_QUIT, 0, 0); }

}  // namespace orba::testserver

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  using namespace orba::testserver;
  g_mainThread = GetCurrentThreadId();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (_wcsicmp(mode.c_str(), L"/RegServer") == 0 || _wcsicmp(mode.c_str(), L"-RegServer") == 0) return Register();
  if (_wcsicmp(mode.c_str(), L"/UnregServer") == 0 || _wcsicmp(mode.c_str(), L"-UnregServer") == 0) return Unregister();
  if (FAILED(OleInitialize(nullptr))) return 2;
  int code = 2;
  if (_wcsicmp(mode.c_str(), L"/active") == 0 && argc > 2) code = ServeActive(argv[2]);
  else if (_wcsicmp(mode.c_str(), L"-Embedding") == 0 || _wcsicmp(mode.c_str(), L"/Embedding") == 0) code = Serve();
  OleUninitialize();
  LocalFree(argv);
  return code;
}
