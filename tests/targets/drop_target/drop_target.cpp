// DropTarget.exe: a window that accepts files dropped by OLE drag and drop
// and logs what it receives, for the DROPFILE tests (not shipped).
//
//   DropTarget.exe <log file> [/title=<text>]
//
// One window ("ORBA Drop Target" unless /title says otherwise, class
// OrbaDropTarget, client area 400 x 300) registered as a drop target. Log
// lines (UTF-8, written through at once):
//   READY hwnd=<n>
//   ENTER x=<client x> y=<client y>     a drag entered the window
//   DROP x=<client x> y=<client y> files=<n>
//   FILE <full path>                     one line per dropped file
//   LEAVE                                a drag left without dropping
// The program ends when its window is closed, or after two minutes.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

FILE* g_log = nullptr;

void Log(const std::wstring& line) {
  if (!g_log) return;
  const int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), n, nullptr, nullptr);
  std::fprintf(g_log, "%s\n", utf8.c_str());
  std::fflush(g_log);
}

std::wstring ClientPoint(HWND window, POINTL screen) {
  POINT p{screen.x, screen.y};
  ScreenToClient(window, &p);
  return L"x=" + std::to_wstring(p.x) + L" y=" + std::to_wstring(p.y);
}

class Target final : public IDropTarget {
 public:
  explicit Target(HWND window) : window_(window) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    *out = (riid == IID_IUnknown || riid == IID_IDropTarget) ? static_cast<IDropTarget*>(this) : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&refs_); }  // lives as long as the program
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL at, DWORD* effect) override {
    Log(L"ENTER " + ClientPoint(window_, at));
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    Log(L"LEAVE");
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    UINT count = 0;
    std::wstring files;
    if (SUCCEEDED(data->GetData(&format, &medium))) {
      HDROP drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
      count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        wchar_t path[MAX_PATH * 4];
        DragQueryFileW(drop, i, path, MAX_PATH * 4);
        files += L"FILE " + std::wstring(path) + (i + 1 < count ? L"\n" : L"");
      }
      GlobalUnlock(medium.hGlobal);
      ReleaseStgMedium(&medium);
    }
    Log(L"DROP " + ClientPoint(window_, at) + L" files=" + std::to_wstring(count) + (count ? L"\n" + files : L""));
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }

 private:
  HWND window_;
  LONG refs_ = 1;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) return 2;
  g_log = _wfopen(argv[1], L"a");
  std::wstring title = L"ORBA Drop Target";
  for (int i = 2; i < argc; ++i)
    if (wcsncmp(argv[i], L"/title=", 7) == 0) title = argv[i] + 7;
  if (FAILED(OleInitialize(nullptr))) return 2;
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"OrbaDropTarget";
  RegisterClassW(&wc);
  RECT frame{0, 0, 400, 300};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowW(L"OrbaDropTarget", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 120,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  Target target(window);
  RegisterDragDrop(window, &target);
  Log(L"READY hwnd=" + std::to_wstring(reinterpret_cast<uintptr_t>(window)));
  SetTimer(window, 1, 120 * 1000, [](HWND w, UINT, UINT_PTR, DWORD) { DestroyWindow(w); });
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  RevokeDragDrop(window);
  OleUninitialize();
  if (g_log) std::fclose(g_log);
  LocalFree(argv);
  return 0;
}
