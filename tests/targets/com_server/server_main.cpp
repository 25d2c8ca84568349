// OrbaTestServer.exe: an out-of-process automation server for the COM
// tests (see README.md).
//
//   OrbaTestServer.exe /RegServer     registers OrbaTest.Server machine-wide
//   OrbaTestServer.exe /UnregServer   removes the registration
//   OrbaTestServer.exe -Embedding     started by COM: serves objects until the last one goes
//   OrbaTestServer.exe /active NAME [/firelog=FILE]
//                                     one object named NAME in the running object table,
//                                     until its Quit (or two minutes); with a log, it fires
//                                     Ping(NAME, n) every 200 ms while a sink is connected
//                                     and logs "PING n -> <count the sinks left>"
//   OrbaTestServer.exe /http PORTFILE  a small HTTP server on 127.0.0.1 (http_echo.cpp)
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "http_echo.h"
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

TestServer* g_active = nullptr;
std::wstring g_fireLog;
long g_fired = 0;

void CALLBACK FireToLog(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_active || g_active->SinkCount() == 0) return;
  ++g_fired;
  const long after = g_active->FirePing(g_active->Name(), g_fired);
  if (FILE* log = _wfopen(g_fireLog.c_str(), L"a")) {
    std::fprintf(log, "PING %ld -> %ld\n", g_fired, after);
    std::fclose(log);
  }
}

int ServeActive(const std::wstring& name, const std::wstring& fireLog) {
  auto* server = new TestServer(name);
  g_active = server;
  g_fireLog = fireLog;
  if (!fireLog.empty()) SetTimer(nullptr, 0, 200, FireToLog);
  DWORD cookie = 0;
  if (FAILED(RegisterActiveObject(static_cast<IDispatch*>(server), kClsid, ACTIVEOBJECT_STRONG, &cookie))) {
    server->Release();
    return 2;
  }
  RunMessageLoop();
  RevokeActiveObject(cookie, nullptr);
  g_active = nullptr;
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
  if (_wcsicmp(mode.c_str(), L"/http") == 0 && argc > 2) return ServeHttp(argv[2]);
  if (FAILED(OleInitialize(nullptr))) return 2;
  int code = 2;
  if (_wcsicmp(mode.c_str(), L"/active") == 0 && argc > 2)
    code = ServeActive(argv[2], argc > 3 && wcsncmp(argv[3], L"/firelog=", 9) == 0 ? argv[3] + 9 : L"");
  else if (_wcsicmp(mode.c_str(), L"-Embedding") == 0 || _wcsicmp(mode.c_str(), L"/Embedding") == 0) code = Serve();
  OleUninitialize();
  LocalFree(argv);
  return code;
}
