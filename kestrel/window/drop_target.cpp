/*
 * Accepts only the shell's file-list format over OLE. DragEnter decides once whether the drag
 * carries files, and DragOver repeats that answer. Drop takes the first path and posts it to the
 * window on the heap. The object starts with one reference and deletes itself when Release brings
 * the count to zero.
 */
#include "kestrel/window/drop_target.h"

#include <shellapi.h>

#include <string>

namespace orba::kestrel {
namespace {

FORMATETC FileListFormat() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

}  // namespace

STDMETHODIMP FileDropTarget::QueryInterface(REFIID riid, void** out) {
  *out = (riid == IID_IUnknown || riid == IID_IDropTarget) ? static_cast<IDropTarget*>(this) : nullptr;
  if (!*out) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) FileDropTarget::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP FileDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  FORMATETC format = FileListFormat();
  hasFiles_ = data && data->QueryGetData(&format) == S_OK;
  *effect = hasFiles_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

STDMETHODIMP FileDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  *effect = hasFiles_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

STDMETHODIMP FileDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  *effect = DROPEFFECT_NONE;
  FORMATETC format = FileListFormat();
  STGMEDIUM medium{};
  if (!data || FAILED(data->GetData(&format, &medium))) return S_OK;
  wchar_t file[MAX_PATH * 4] = {};
  const UINT length = DragQueryFileW(static_cast<HDROP>(medium.hGlobal), 0, file, MAX_PATH * 4);
  ReleaseStgMedium(&medium);
  if (length == 0) return S_OK;
  // The post is asynchronous, so the string must outlive this call. If posting fails, no one else
  // will free it, so it is deleted here and the effect stays DROPEFFECT_NONE.
  auto* path = new std::u16string(reinterpret_cast<const char16_t*>(file));
  if (PostMessageW(window_, kMsgFileDropped, 0, reinterpret_cast<LPARAM>(path))) *effect = DROPEFFECT_COPY;
  else delete path;
  return S_OK;
}

}  // namespace orba::kestrel
