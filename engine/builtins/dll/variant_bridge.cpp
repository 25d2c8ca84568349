/*
 * Makes the per-engine bridge that turns script values into COM VARIANTs and SAFEARRAYs for DLL
 * parameters, and turns them back. On Windows, ComVariantBridge sends each conversion through the
 * com layer's ValueToVariant and VariantToValue. Every object that comes back out of a variant
 * goes into one registry owned by the bridge, which FromVariant and FromSafeArray share, and
 * EndOfRun releases them all. Other builds get a null bridge from MakeVariantBridge, so callers
 * must check for null before use.
 */
#include "engine/builtins/dll/variant_bridge.h"

#ifdef _WIN32
#include "engine/com/win32/dispatch_object.h"
#include "engine/com/win32/variant_convert.h"
#endif

namespace orba::builtins::dll {

#ifdef _WIN32
namespace {

// Through the COM layer's conversions; objects that come back belong to a
// registry of this bridge, released at the end of every run.
class ComVariantBridge final : public RunVariantBridge {
 public:
  // VariantInit runs first, so the caller's memory holds a valid empty VARIANT even when the
  // conversion fails. The result only says whether it succeeded; the error text is dropped.
  bool ToVariant(const lang::Value& value, void* variant) override {
    VARIANT& v = *static_cast<VARIANT*>(variant);
    VariantInit(&v);
    std::u16string error;
    return com::ValueToVariant(value, v, error);
  }
  lang::Value FromVariant(const void* variant) override {
    lang::Value out;
    std::u16string error;
    // A failed conversion gives a default Value, not an error.
    if (!com::VariantToValue(*static_cast<const VARIANT*>(variant), objects_, out, error)) return lang::Value();
    return out;
  }
  void Clear(void* variant) override { VariantClear(static_cast<VARIANT*>(variant)); }
  void* SafeArrayOf(const lang::Value& value) override {
    if (!value.IsArray()) return nullptr;
    VARIANT v;
    VariantInit(&v);
    std::u16string error;
    if (!com::ValueToVariant(value, v, error)) return nullptr;
    // Only a plain array variant is handed out. A non-array result or a by-reference array is
    // cleared and refused, so any pointer returned is a SAFEARRAY the caller owns outright.
    if (!(V_VT(&v) & VT_ARRAY) || (V_VT(&v) & VT_BYREF)) {
      VariantClear(&v);
      return nullptr;
    }
    return V_ARRAY(&v);  // ours now: FreeSafeArray destroys it
  }
  lang::Value FromSafeArray(void* safeArray) override {
    SAFEARRAY* array = static_cast<SAFEARRAY*>(safeArray);
    VARTYPE type = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &type))) return lang::Value();
    VARIANT v;
    VariantInit(&v);
    // The array is wrapped in a temporary VARIANT that is never cleared, so the caller keeps
    // ownership and must still release the array with FreeSafeArray.
    V_VT(&v) = static_cast<VARTYPE>(VT_ARRAY | type);
    V_ARRAY(&v) = array;
    lang::Value out;
    std::u16string error;
    if (!com::VariantToValue(v, objects_, out, error)) return lang::Value();
    return out;
  }
  void FreeSafeArray(void* safeArray) override { SafeArrayDestroy(static_cast<SAFEARRAY*>(safeArray)); }
  void EndOfRun() override { objects_->ReleaseAll(); }

 private:
  // One registry for the bridge's lifetime: objects from every conversion collect here until
  // EndOfRun.
  std::shared_ptr<com::ObjectRegistry> objects_ = std::make_shared<com::ObjectRegistry>();
};

}  // namespace

std::unique_ptr<RunVariantBridge> MakeVariantBridge() { return std::make_unique<ComVariantBridge>(); }
#else
std::unique_ptr<RunVariantBridge> MakeVariantBridge() { return nullptr; }
#endif

}  // namespace orba::builtins::dll
