// Speech through the speech API's automation objects, called by name
// (late binding), as scripts of other tools call them: "SAPI.SpVoice" (or
// the older "Speech.SpVoice") to speak, "SAPI.SpInProcRecoContext" with
// its recogniser and a grammar to listen; recognitions arrive as the
// context's automation event Recognition.
#include "engine/platform/speech.h"

#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <atomic>
#include <vector>

namespace orba::platform {
namespace {

// The automation events of a recognition context, and the number of its
// Recognition event.
const IID kRecoContextEvents = {0x7B8FCB42, 0x0E9D, 0x4F00, {0xA0, 0x48, 0x7B, 0x04, 0xD6, 0x17, 0x9D, 0x3D}};
constexpr DISPID kRecognitionEvent = 7;

// A VARIANT that clears itself.
struct Variant {
  VARIANT v;
  Variant() { VariantInit(&v); }
  ~Variant() { VariantClear(&v); }
  // Copying is forbidden so that the BSTR or interface a Variant holds is freed exactly once.
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

// Allocates a BSTR of exactly text.size() units, so embedded nulls survive; out frees it when
// destroyed.
VARIANT* Text(Variant& out, std::u16string_view text) {
  out.v.vt = VT_BSTR;
  out.v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
  return &out.v;
}

VARIANT* Long(Variant& out, long value) {
  out.v.vt = VT_I4;
  out.v.lVal = value;
  return &out.v;
}

// Calls member `name` of `object` (`kind`: DISPATCH_METHOD, ...) with the
// arguments in their written order; the result in `result` when given.
bool Call(IDispatch* object, const wchar_t* name, WORD kind, std::initializer_list<VARIANT*> arguments,
          VARIANT* result = nullptr) {
  if (!object) return false;
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return false;
  // IDispatch::Invoke takes its arguments last first, so {a, b, c} is stored as [c, b, a].
  std::vector<VARIANT> reversed(arguments.size());
  size_t i = arguments.size();
  for (VARIANT* argument : arguments) reversed[--i] = *argument;  // shallow: the caller owns them
  DISPPARAMS parameters{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  DISPID named = DISPID_PROPERTYPUT;
  // A property put must name its value argument DISPID_PROPERTYPUT, which is set up here.
  if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    parameters.rgdispidNamedArgs = &named;
    parameters.cNamedArgs = 1;
  }
  return SUCCEEDED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result, nullptr, nullptr));
}

// The object member `name` returns (a property or a method without
// arguments unless given); null when it fails or is no object.
IDispatch* ObjectOf(IDispatch* object, const wchar_t* name, std::initializer_list<VARIANT*> arguments = {}) {
  // The returned interface gets its own reference because result's destructor releases the one
  // inside the VARIANT; the caller must release it.
  Variant result;
  if (!Call(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments, &result.v)) return nullptr;
  if (result.v.vt != VT_DISPATCH || !result.v.pdispVal) return nullptr;
  IDispatch* dispatch = result.v.pdispVal;
  dispatch->AddRef();
  return dispatch;
}

// Resolves the ProgID to a class and asks any kind of server for IDispatch; it returns null if
// either step fails. The caller owns the returned reference.
IDispatch* CreateByProgId(const wchar_t* progId) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
  IDispatch* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&object))))
    return nullptr;
  return object;
}

// Releases the pointer and sets it to null, so a second call, as in the destructors, does nothing.
template <typename T>
void ReleaseNow(T*& pointer) {
  if (pointer) pointer->Release();
  pointer = nullptr;
}

class SapiVoice final : public Voice {
 public:
  explicit SapiVoice(IDispatch* voice) : voice_(voice) {}
  ~SapiVoice() override { ReleaseNow(voice_); }

  bool Speak(std::u16string_view text, int flags) override {
    Variant textArgument, flagsArgument, result;
    // Flags are passed straight through to Speak; the value Speak returns is discarded.
    return Call(voice_, L"Speak", DISPATCH_METHOD, {Text(textArgument, text), Long(flagsArgument, flags)}, &result.v);
  }

  std::optional<bool> WaitUntilDone(int milliseconds) override {
    Variant timeout, result;
    // The voice's answer is converted to a boolean; the result is nullopt when either the call or
    // the conversion fails.
    if (!Call(voice_, L"WaitUntilDone", DISPATCH_METHOD, {Long(timeout, milliseconds)}, &result.v)) return std::nullopt;
    if (FAILED(VariantChangeType(&result.v, &result.v, 0, VT_BOOL))) return std::nullopt;
    return result.v.boolVal != VARIANT_FALSE;
  }

 private:
  // An owned reference, released in the destructor.
  IDispatch* voice_;
};

// Receives the context's events and passes on the text of recognitions.
class RecognitionSink final : public IDispatch {
 public:
  explicit RecognitionSink(std::function<void(std::u16string)> recognised) : recognised_(std::move(recognised)) {}

  // Also answers for the recognition context's event interface, which the connection point asks
  // for when the sink is advised.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kRecoContextEvents) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  // No type information is offered; events arrive only through Invoke with their DISPIDs.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*) override {
    // Recognition(StreamNumber, StreamPosition, RecognitionType, Result):
    // the result is the last argument, the first in the array.
    if (id != kRecognitionEvent || !parameters || parameters->cArgs < 4) return S_OK;
    VARIANT& result = parameters->rgvarg[0];
    // The result may arrive by value or by reference, so both forms are unpacked; any other form
    // gives null.
    IDispatch* resultObject = result.vt == VT_DISPATCH                ? result.pdispVal
                              : result.vt == (VT_DISPATCH | VT_BYREF) ? *result.ppdispVal
                                                                      : nullptr;
    // ObjectOf and Call both return early on a null object, so a missing result or phrase skips
    // the callback.
    IDispatch* phrase = ObjectOf(resultObject, L"PhraseInfo");
    Variant text;
    // GetText(StartElement 0, Elements -1: all, UseReplacements true).
    Variant start, count, replacements;
    replacements.v.vt = VT_BOOL;
    replacements.v.boolVal = VARIANT_TRUE;
    if (Call(phrase, L"GetText", DISPATCH_METHOD, {Long(start, 0), Long(count, -1), &replacements.v}, &text.v) &&
        text.v.vt == VT_BSTR && text.v.bstrVal)
      recognised_(std::u16string(reinterpret_cast<const char16_t*>(text.v.bstrVal), SysStringLen(text.v.bstrVal)));
    ReleaseNow(phrase);
    return S_OK;
  }

 private:
  // Starts at 1 for the creator; the sink deletes itself when the count reaches 0.
  std::atomic<ULONG> references_{1};
  std::function<void(std::u16string)> recognised_;
};

class SapiRecognizer final : public Recognizer {
 public:
  // Unadvises while the connection point is still held, then releases the other objects; members
  // that a failed Start left null are skipped.
  ~SapiRecognizer() override {
    if (point_ && cookie_) point_->Unadvise(cookie_);
    ReleaseNow(point_);
    ReleaseNow(grammar_);
    ReleaseNow(token_);
    ReleaseNow(category_);
    ReleaseNow(context_);
  }

  // A chain of steps in which any failure returns false, with what was already acquired left in
  // members for the destructor to release. It creates the context, category and token objects,
  // points the category at the audio input registry key, copies its default token id into the
  // token, assigns that token to the recognizer's AudioInput, subscribes the sink to the context's
  // events and creates the grammar.
  bool Start(std::function<void(std::u16string)> recognised) {
    context_ = CreateByProgId(L"SAPI.SpInProcRecoContext");
    category_ = CreateByProgId(L"SAPI.SpObjectTokenCategory");
    token_ = CreateByProgId(L"SAPI.SpObjectToken");
    if (!context_ || !category_ || !token_) return false;
    Variant categoryId, defaultId;
    if (!Call(category_, L"SetId", DISPATCH_METHOD,
              {Text(categoryId, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\AudioInput")}))
      return false;
    if (!Call(category_, L"Default", DISPATCH_PROPERTYGET, {}, &defaultId.v) || defaultId.v.vt != VT_BSTR) return false;
    if (!Call(token_, L"SetId", DISPATCH_METHOD, {&defaultId.v})) return false;
    IDispatch* recognizer = ObjectOf(context_, L"Recognizer");
    Variant tokenArgument;
    tokenArgument.v.vt = VT_DISPATCH;
    tokenArgument.v.pdispVal = token_;
    // Variant's destructor releases pdispVal, so this extra reference keeps token_ alive as a
    // member.
    token_->AddRef();
    // AudioInput takes an object reference, so it is set with a put-by-reference, which Call sends
    // as a named DISPID_PROPERTYPUT argument.
    const bool input = Call(recognizer, L"AudioInput", DISPATCH_PROPERTYPUTREF, {&tokenArgument.v});
    ReleaseNow(recognizer);
    if (!input) return false;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(context_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))))
      return false;
    const HRESULT found = container->FindConnectionPoint(kRecoContextEvents, &point_);
    container->Release();
    if (FAILED(found)) return false;
    auto* sink = new RecognitionSink(std::move(recognised));
    const HRESULT advised = point_->Advise(sink, &cookie_);
    // Advise takes its own reference on success, so the creator's reference is dropped here; on
    // failure this frees the sink.
    sink->Release();
    if (FAILED(advised)) return false;
    // Deactivate, StartDictation and StartGrammar all act through this grammar.
    grammar_ = ObjectOf(context_, L"CreateGrammar");
    return grammar_ != nullptr;
  }

  void Deactivate() override {
    Variant all, inactive, dictation;
    // An empty rule name addresses every rule; state 0 turns them off, and dictation is switched
    // off as well.
    Call(grammar_, L"CmdSetRuleState", DISPATCH_METHOD, {Text(all, u""), Long(inactive, 0)});
    Call(grammar_, L"DictationSetState", DISPATCH_METHOD, {Long(dictation, 0)});
  }

  bool StartDictation() override {
    Variant active;
    return Call(grammar_, L"DictationSetState", DISPATCH_METHOD, {Long(active, 1)});
  }

  bool StartGrammar(std::u16string_view file) override {
    Variant name, dynamic, all, active;
    // Loads the grammar file with option 1 (named dynamic) and activates all of its rules only if
    // loading worked.
    return Call(grammar_, L"CmdLoadFromFile", DISPATCH_METHOD, {Text(name, file), Long(dynamic, 1)}) &&
           Call(grammar_, L"CmdSetRuleState", DISPATCH_METHOD, {Text(all, u""), Long(active, 1)});
  }

 private:
  IDispatch* context_ = nullptr;
  IDispatch* category_ = nullptr;
  IDispatch* token_ = nullptr;
  IDispatch* grammar_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
};

}  // namespace

std::unique_ptr<Voice> CreateVoice(std::u16string_view progId) {
  const std::u16string name(progId);
  // Copied into a std::u16string to get a null-terminated string for CLSIDFromProgID.
  IDispatch* voice = CreateByProgId(reinterpret_cast<const wchar_t*>(name.c_str()));
  if (!voice) return nullptr;
  return std::make_unique<SapiVoice>(voice);
}

std::unique_ptr<Recognizer> CreateRecognizer(std::function<void(std::u16string)> recognised) {
  auto recognizer = std::make_unique<SapiRecognizer>();
  // On failure the unique_ptr destroys the partly built recognizer, which releases what Start
  // acquired.
  if (!recognizer->Start(std::move(recognised))) return nullptr;
  return recognizer;
}

bool StartThreadCom() {
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // On E_INVALIDARG from CoInitializeEx, CoInitialize is tried instead; S_FALSE, returned when COM
  // is already set up on this thread, counts as success.
  if (result == E_INVALIDARG) result = CoInitialize(nullptr);
  return SUCCEEDED(result);
}

// Each successful StartThreadCom needs one EndThreadCom on the same thread.
void EndThreadCom() { CoUninitialize(); }

}  // namespace orba::platform
