/*
 * Produces the text of a COM failure. `HresultText` prefers the system's message, then a built-in
 * English table, then the code itself in hexadecimal. `TakeExceptionText` reads an `EXCEPINFO`
 * after letting its deferred fill-in run, chooses among description, `scode` and `wCode`, and
 * frees the strings the structure holds, so each exception structure is taken once.
 */
#include "engine/com/win32/com_error_text.h"

#include <cstdio>

#include "engine/common/string_helpers.h"

namespace orba::com {
namespace {

// One fallback pair; the table is scanned only when the system returns no text.
struct KnownText {
  HRESULT hr;
  const char16_t* text;
};
// Where the system has no text for a code (Wine lacks some of the
// automation ones).
constexpr KnownText kKnown[] = {
    {DISP_E_UNKNOWNNAME, u"Unknown name."},
    {DISP_E_MEMBERNOTFOUND, u"Member not found."},
    {DISP_E_PARAMNOTFOUND, u"Parameter not found."},
    {DISP_E_TYPEMISMATCH, u"Type mismatch."},
    {DISP_E_BADPARAMCOUNT, u"Invalid number of parameters."},
    {DISP_E_PARAMNOTOPTIONAL, u"Parameter not optional."},
    {DISP_E_EXCEPTION, u"Exception occurred."},
    {DISP_E_OVERFLOW, u"Out of present range."},
    {DISP_E_BADINDEX, u"Invalid index."},
    {DISP_E_NONAMEDARGS, u"Does not support named arguments."},
    {DISP_E_BADVARTYPE, u"Bad variable type."},
    {DISP_E_ARRAYISLOCKED, u"Memory is locked."},
    {CO_E_CLASSSTRING, u"Invalid class string"},
    {REGDB_E_CLASSNOTREG, u"Class not registered"},
    {MK_E_UNAVAILABLE, u"Operation unavailable"},
    {E_NOINTERFACE, u"No such interface supported"},
    {E_NOTIMPL, u"Not implemented"},
    {E_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, u"The parameter is incorrect."},
    {E_FAIL, u"Unspecified error"},
    {RPC_E_DISCONNECTED, u"The object invoked has disconnected from its clients."},
    {RPC_E_SERVERFAULT, u"The server threw an exception."},
    {RPC_E_WRONG_THREAD, u"The application called an interface that was marshalled for a different thread."},
    {HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), u"The RPC server is unavailable."},
    {HRESULT_FROM_WIN32(RPC_S_CALL_FAILED), u"The remote procedure call failed."},
    {CO_E_SERVER_EXEC_FAILURE, u"Server execution failed"},
};

}  // namespace

std::u16string HresultText(HRESULT hr) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  // The system allocates the buffer and returns UTF-16 `wchar_t`, read here as `char16_t`; it is
  // freed with `LocalFree` whether or not any text came back.
  if (length > 0 && buffer) text = TrimBlanks(std::u16string(reinterpret_cast<const char16_t*>(buffer), length));
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
  if (!text.empty()) return text;
  // A linear scan; the first matching code wins.
  for (const KnownText& k : kKnown)
    if (k.hr == hr) return k.text;
  char code[32];
  // A code with neither system nor table text becomes, for example, "Error 0x8004FFFF", with eight
  // upper-case hex digits.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return u"Error " + std::u16string(code, code + std::char_traits<char>::length(code));
}

std::u16string TakeExceptionText(EXCEPINFO& info) {
  // The deferred fill-in must run before the fields are read, or they may still be empty.
  if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
  std::u16string text;
  if (info.bstrDescription && SysStringLen(info.bstrDescription) > 0)
    text = TrimBlanks(std::u16string(reinterpret_cast<const char16_t*>(info.bstrDescription),
                                     SysStringLen(info.bstrDescription)));
  else if (info.scode != 0)
    text = HresultText(info.scode);
  else
    text = HresultText(static_cast<HRESULT>(info.wCode ? 0x80040200 + info.wCode : DISP_E_EXCEPTION));
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  // Nulling the pointers makes a second call free nothing twice.
  info.bstrSource = info.bstrDescription = info.bstrHelpFile = nullptr;
  return text;
}

}  // namespace orba::com
