#include "engine/com/win32/drop_files.h"

#include <ole2.h>
#include <shlobj.h>

#include <algorithm>
#include <thread>

#include "engine/automation/foreground.h"
#include "engine/com/win32/com_error_text.h"

namespace orba::com {
namespace {

// Ends the drag where it starts: no button is held, so the first question
// drops (Escape or the right button cancel).
class DropSource final : public IDropSource {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    *out = (riid == IID_IUnknown || riid == IID_IDropSource) ? static_cast<IDropSource*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keys) override {
    if (escapePressed || (keys & MK_RBUTTON)) return DRAGDROP_S_CANCEL;
    if (keys & MK_LBUTTON) return S_OK;
    return DRAGDROP_S_DROP;
  }
  STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

// The shell's data object for the files of one folder.
HRESULT DataObjectOf(const std::u16string& folder, const std::vector<std::u16string>& files, IDataObject** out) {
  *out = nullptr;
  IShellFolder* desktop = nullptr;
  HRESULT hr = SHGetDesktopFolder(&desktop);
  if (FAILED(hr)) return hr;
  std::wstring folderName = Wide(folder);
  LPITEMIDLIST folderItem = nullptr;
  IShellFolder* shellFolder = nullptr;
  hr = desktop->ParseDisplayName(nullptr, nullptr, folderName.data(), nullptr, &folderItem, nullptr);
  if (SUCCEEDED(hr)) hr = desktop->BindToObject(folderItem, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&shellFolder));
  std::vector<LPITEMIDLIST> items;
  for (size_t i = 0; SUCCEEDED(hr) && i < files.size(); ++i) {
    std::wstring name = Wide(files[i]);
    LPITEMIDLIST item = nullptr;
    hr = shellFolder->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &item, nullptr);
    if (SUCCEEDED(hr)) items.push_back(item);
  }
  if (SUCCEEDED(hr))
    hr = shellFolder->GetUIObjectOf(nullptr, static_cast<UINT>(items.size()), const_cast<LPCITEMIDLIST*>(items.data()),
                                    IID_IDataObject, nullptr, reinterpret_cast<void**>(out));
  for (LPITEMIDLIST item : items) CoTaskMemFree(item);
  if (folderItem) CoTaskMemFree(folderItem);
  if (shellFolder) shellFolder->Release();
  desktop->Release();
  return hr;
}

// The drop point on the screen; false when the point lies outside the
// client area.
bool DropPoint(const DropRequest& request, POINT& point) {
  RECT client;
  GetClientRect(request.window, &client);
  POINT origin{0, 0};
  ClientToScreen(request.window, &origin);
  if (request.atPoint) {
    if (request.x > client.right || request.y > client.bottom) return false;
    point = {origin.x + request.x, origin.y + request.y};
  } else {
    point = {origin.x + client.right / 2, origin.y + client.bottom / 2};
  }
  // Into the virtual desktop, to its last pixel.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1;
  const int bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1;
  point.x = std::clamp<LONG>(point.x, left, std::max(left, right));
  point.y = std::clamp<LONG>(point.y, top, std::max(top, bottom));
  // Not onto the taskbar in front of a window that reaches behind it.
  RECT bar, window;
  const HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (taskbar && GetWindowRect(taskbar, &bar) && GetWindowRect(request.window, &window) && bar.top > top &&
      point.y >= bar.top && point.y <= bar.bottom && window.top < bar.top)
    point.y = bar.top - 1;
  return true;
}

// Puts the cursor on `point` and waits (a little) until the system says it
// is there: under Wine a pointer event of the display that comes late can
// move it back, and the drag reads where the cursor is.
void PlaceCursor(POINT point) {
  // Five times in a row at the point, 10 ms apart (a late event of an
  // earlier move comes within that on a loaded machine); a second and a
  // half at most.
  int stable = 0;
  for (int attempt = 0; attempt < 150 && stable < 5; ++attempt) {
    POINT now;
    if (GetCursorPos(&now) && now.x == point.x && now.y == point.y) {
      ++stable;
    } else {
      stable = 0;
      SetCursorPos(point.x, point.y);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
}

// The drag, on a thread with OLE.
bool Drag(const DropRequest& request, std::u16string& error) {
  const HWND target = request.window;
  if (!IsWindow(target) || !IsWindowVisible(target)) return true;
  if (IsIconic(target)) ShowWindow(target, SW_RESTORE);
  std::u16string folder = request.folder;
  if (folder.empty()) {
    wchar_t current[MAX_PATH * 4];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, current);
    folder.assign(current, current + n);
  }
  IDataObject* data = nullptr;
  HRESULT hr = DataObjectOf(folder, request.files, &data);
  if (FAILED(hr)) {
    error = HresultText(hr);
    return false;
  }
  automation::BringToFront(reinterpret_cast<automation::WindowHandle>(target));
  POINT point;
  if (!DropPoint(request, point)) {
    data->Release();
    return true;
  }
  POINT saved;
  GetCursorPos(&saved);
  PlaceCursor(point);
  // The drag's loop wakes for these and reads the cursor where they were posted.
  const HWND kicker = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  const LPARAM at = MAKELPARAM(point.x, point.y);
  PostMessageW(kicker, WM_MOUSEMOVE, MK_LBUTTON, at);
  PostMessageW(kicker, WM_LBUTTONUP, 0, at);
  DropSource source;
  DWORD effect = DROPEFFECT_NONE;
  hr = DoDragDrop(data, &source, DROPEFFECT_COPY, &effect);
  data->Release();
  if (kicker) DestroyWindow(kicker);
  PlaceCursor(saved);
  if (FAILED(hr)) {
    error = HresultText(hr);
    return false;
  }
  return true;
}

bool OnSingleThreadedApartment() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
}

}  // namespace

bool DropFiles(const DropRequest& request, std::u16string& error) {
  // The script's main thread has OLE; a worker (multithreaded) drags from
  // a thread of its own that has.
  if (OnSingleThreadedApartment()) return Drag(request, error);
  bool ok = true;
  std::thread dragger([&] {
    if (FAILED(OleInitialize(nullptr))) {
      error = HresultText(E_FAIL);
      ok = false;
      return;
    }
    ok = Drag(request, error);
    OleUninitialize();
  });
  dragger.join();
  return ok;
}

}  // namespace orba::com
