// Files dragged onto the debugger window through OLE: what a drag from
// another program (and the script function DROPFILE) delivers. The first
// file goes the same way as a WM_DROPFILES drop, posted to the window, so
// the drag's source is free before the window opens the file or asks.
#pragma once

#include <windows.h>
#include <ole2.h>

namespace orba::kestrel {

// Posted with lParam = a new std::u16string (the path), which the window
// deletes.
inline constexpr UINT kMsgFileDropped = WM_APP + 0x105;

class FileDropTarget final : public IDropTarget {
 public:
  explicit FileDropTarget(HWND window) : window_(window) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&references_); }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;
  STDMETHODIMP DragOver(DWORD keys, POINTL at, DWORD* effect) override;
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

 private:
  HWND window_;
  LONG references_ = 1;
  bool hasFiles_ = false;
};

}  // namespace orba::kestrel
