/*
 * Obtains COM objects for a script run as values tied to the run's registry: by creating a class
 * named by a ProgID or a braced CLSID, by asking for the running instance of such a class, or by
 * picking a window from the shell's window collection. Each path prepares the thread for COM
 * first, and each failing HRESULT becomes an outcome holding its text with ok left false. The
 * shell path reads members by late binding and filters windows by browser kind and by a title or
 * URL fragment.
 */
#include "engine/com/win32/object_sources.h"

#include <windows.h>
#include <oleauto.h>

#include <optional>

#include "engine/com/win32/com_error_text.h"
#include "engine/com/win32/com_thread.h"
#include "engine/com/win32/dispatch_object.h"
#include "engine/common/string_helpers.h"

namespace orba::com {
namespace {

ObjectOutcome Failed(HRESULT hr) {
  ObjectOutcome outcome;
  outcome.error = HresultText(hr);
  return outcome;
}

// The object as a value of the run; takes over the caller's reference.
ObjectOutcome Wrapped(IDispatch* dispatch, const std::shared_ptr<ObjectRegistry>& registry) {
  ObjectOutcome outcome;
  // Wrap takes a reference of its own, so the caller's reference is released right after.
  outcome.value = DispatchObject::Wrap(dispatch, lang::vt::kDispatch, registry);
  outcome.ok = true;
  dispatch->Release();
  return outcome;
}

HRESULT ClassOf(std::u16string_view progId, CLSID& clsid) {
  const std::wstring name(progId.begin(), progId.end());
  // Text starting with a brace is parsed as a CLSID; anything else is looked up as a ProgID.
  if (!name.empty() && name.front() == L'{') return CLSIDFromString(name.c_str(), &clsid);
  return CLSIDFromProgID(name.c_str(), &clsid);
}

// A member read, or nothing when it fails.
std::optional<lang::Value> Read(const lang::Value& object, std::u16string_view member,
                                std::vector<MemberArgument> arguments = {}) {
  AutomationObject* o = AsAutomationObject(object);
  lang::Value result;
  // Any failure, including a value holding no automation object, yields an empty optional instead
  // of an error.
  if (!o || !o->Invoke(member, InvokeKind::kMethodOrGet, arguments, nullptr, result).ok) return std::nullopt;
  return result;
}

std::u16string UpperText(const std::optional<lang::Value>& value) {
  return value && value->IsString() ? UpperCase(value->StringText()) : std::u16string();
}

bool IsBrowserWindow(const lang::Value& window) {
  // A window counts as a browser when its program path contains the browser's executable name, or
  // failing that when its top-level window has the browser's frame class.
  if (UpperText(Read(window, u"FullName")).find(u"IEXPLORE.EXE") != std::u16string::npos) return true;
  const std::optional<lang::Value> handle = Read(window, u"HWND");
  if (!handle || !handle->IsNumeric()) return false;
  wchar_t name[64] = {};
  // The HWND property arrives as a number and is turned back into a window handle.
  GetClassNameW(reinterpret_cast<HWND>(static_cast<intptr_t>(handle->IntegerValue())), name, 64);
  return _wcsicmp(name, L"IEFRAME") == 0;
}

bool TitleMatches(const lang::Value& window, std::u16string_view upperTitle) {
  if (upperTitle.empty()) return true;
  const std::optional<lang::Value> document = Read(window, u"Document");
  if (!document) return false;
  std::u16string text = UpperText(Read(*document, u"title"));
  // A document with an empty or unreadable title is matched by its URL instead.
  if (text.empty()) text = UpperText(Read(*document, u"URL"));
  return text.find(upperTitle) != std::u16string::npos;
}

}  // namespace

ObjectOutcome CreateObjectByProgId(std::u16string_view progId, const std::shared_ptr<ObjectRegistry>& registry) {
  PrepareComThread();
  CLSID clsid;
  HRESULT hr = ClassOf(progId, clsid);
  if (FAILED(hr)) return Failed(hr);
  IDispatch* dispatch = nullptr;
  // Only in-process and local servers are tried; the object must offer IDispatch.
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                        reinterpret_cast<void**>(&dispatch));
  if (FAILED(hr)) return Failed(hr);
  return Wrapped(dispatch, registry);
}

ObjectOutcome RunningObject(std::u16string_view progId, const std::shared_ptr<ObjectRegistry>& registry) {
  PrepareComThread();
  CLSID clsid;
  HRESULT hr = ClassOf(progId, clsid);
  if (FAILED(hr)) return Failed(hr);
  IUnknown* unknown = nullptr;
  // Only an instance registered as running is found; none yields the failing HRESULT.
  hr = GetActiveObject(clsid, nullptr, &unknown);
  if (FAILED(hr)) return Failed(hr);
  IDispatch* dispatch = nullptr;
  hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  unknown->Release();
  if (FAILED(hr)) return Failed(hr);
  return Wrapped(dispatch, registry);
}

ObjectOutcome FindShellWindow(bool browsersOnly, std::u16string_view upperTitle, int64_t nth,
                              const std::shared_ptr<ObjectRegistry>& registry) {
  ObjectOutcome shell = CreateObjectByProgId(u"Shell.Application", registry);
  if (!shell.ok) return shell;
  const std::optional<lang::Value> windows = Read(shell.value, u"Windows");
  const std::optional<lang::Value> count = windows ? Read(*windows, u"Count") : std::nullopt;
  // A missing window collection or a non-numeric Count is reported as E_NOTIMPL.
  if (!count || !count->IsNumeric()) return Failed(E_NOTIMPL);
  ObjectOutcome found;
  int64_t matches = 0;
  for (int64_t i = 0; i < count->IntegerValue(); ++i) {
    const std::optional<lang::Value> window = Read(*windows, u"Item", {MemberArgument{lang::Value::Int32(static_cast<int32_t>(i)), {}}});
    // Items that cannot be read or hold no object do not count as matches.
    if (!window || !AsAutomationObject(*window)) continue;  // empty items and items that raise are skipped
    if (browsersOnly && !IsBrowserWindow(*window)) continue;
    if (!TitleMatches(*window, upperTitle)) continue;
    found.value = *window;
    found.ok = true;
    // With nth 2 and matches at items 0 and 3, the loop stops at item 3; with nth 0 or less it
    // never stops, so the last match wins.
    if (nth > 0 && ++matches == nth) break;
  }
  // Fewer than nth matches gives an empty outcome: ok is false and no error text is set.
  if (nth > 0 && matches < nth) found = ObjectOutcome{};
  return found;
}

}  // namespace orba::com
