/*
 * Calls the DLL functions that scripts declare: the registered callback passes a function's name,
 * its declaration text and the call site to DllCalls::Call. Call reads each declaration once into
 * a cached signature and evaluates the arguments, reading a named array's elements for array
 * parameters. It then builds the machine slots with DllCallImage, loads the library, finds the
 * export and makes the call. Finally it decodes the result and writes by-reference values and
 * arrays back into script variables. Script threads share the signatures and libraries behind one
 * mutex; the variant bridge, when MakeVariantBridge gave one, converts VARIANT results and is told
 * when each run ends.
 */
#include "engine/builtins/dll/dll_calls.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/dll/dll_image.h"
#include "engine/builtins/dll/dll_signature.h"
#include "engine/builtins/dll/variant_bridge.h"
#include "engine/common/message_box.h"
#include "engine/common/message_language.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/data/variable_store.h"
#include "engine/platform/dynamic_library.h"
#include "engine/platform/platform.h"

namespace orba::builtins {
namespace {

using dll::BuildError;
using dll::DllArgument;
using dll::DllCallImage;
using dll::DllParameter;
using dll::DllSignature;
using lang::CallOutcome;
using lang::Value;

// The same message covers several failures: a wrong argument type, an unusable array, and a
// VARIANT result with no bridge.
std::u16string TypeMismatchMessage() {
  return Msg(u"DLL:引数の型が合いません", u"DLL:Does not fit the type of the argument");
}


// What one engine keeps for its DLL calls: the loaded libraries (never
// released; a failed load is not tried again) and the declarations read.
class DllCalls final : public BuiltinFamily {
 public:
  explicit DllCalls(BuiltinRegistry& registry) : registry_(registry), variants_(dll::MakeVariantBridge()) {}
  void EndOfRun() override {
    if (variants_) variants_->EndOfRun();
  }

  std::optional<CallOutcome> Call(std::u16string_view declaredName, std::u16string_view declaration,
                                  const lang::CallSite& site, lang::EvalContext& context);

 private:
  std::shared_ptr<const DllSignature> SignatureOf(std::u16string_view declaration);
  void* Library(const std::u16string& file);
  bool GatherArguments(const DllSignature& signature, BuiltinCall& call, std::vector<DllArgument>& arguments,
                       std::vector<ArrayReference>& arrays);
  void WriteBackAll(const DllCallImage& image, const std::vector<DllArgument>& arguments,
                    const std::vector<ArrayReference>& arrays, BuiltinCall& call);

  BuiltinRegistry& registry_;
  std::mutex lock_;  // script threads share both tables
  std::map<std::u16string, void*> libraries_;
  std::map<std::u16string, std::shared_ptr<const DllSignature>, std::less<>> signatures_;
  std::unique_ptr<dll::RunVariantBridge> variants_;
};

std::shared_ptr<const DllSignature> DllCalls::SignatureOf(std::u16string_view declaration) {
  std::lock_guard lock(lock_);
  // Keyed by the whole declaration text; std::less<> lets the lookup use the string_view without
  // copying it, and entries are never removed.
  auto it = signatures_.find(declaration);
  if (it == signatures_.end())
    it = signatures_.emplace(std::u16string(declaration),
                             std::make_shared<const DllSignature>(dll::ReadDllSignature(declaration)))
             .first;
  return it->second;
}

void* DllCalls::Library(const std::u16string& file) {
  std::lock_guard lock(lock_);
  auto it = libraries_.find(file);
  // A null handle from a failed load is stored too, so the next call with that file gets null
  // again without loading.
  if (it == libraries_.end()) it = libraries_.emplace(file, platform::LoadDynamicLibrary(file)).first;
  return it->second;
}

// Evaluates the arguments by the declaration: an array parameter takes the
// named array's elements, every other argument (also one beyond the
// parameters) its value. False when an evaluation failed (reported).
bool DllCalls::GatherArguments(const DllSignature& signature, BuiltinCall& call,
                               std::vector<DllArgument>& arguments, std::vector<ArrayReference>& arrays) {
  // Only kValue items count as parameters, and the i-th of them matches the i-th argument.
  std::vector<const DllParameter*> parameters;
  for (const DllParameter& item : signature.items)
    if (item.kind == DllParameter::Kind::kValue) parameters.push_back(&item);
  // E.g. 3 parameters and 1 argument give 3 entries; the last two keep their default values.
  const size_t count = std::max(parameters.size(), call.site.arguments.size());
  arguments.resize(count);
  arrays.resize(count);
  for (size_t i = 0; i < count; ++i) {
    if (i >= call.site.arguments.size()) continue;  // missing: the number 0
    const lang::CallArgument& argument = call.site.arguments[i];
    DllArgument& out = arguments[i];
    out.source = argument.text;
    const bool isArray = i < parameters.size() && parameters[i]->isArray;
    if (!isArray) {
      lang::EvalOutcome outcome = lang::EvaluateArgument(argument, call.context);
      if (outcome.failed) return false;
      out.value = std::move(outcome.value);
      continue;
    }
    out.value = Value();
    // An array argument carries no plain value; with no text there is no array to read.
    if (out.IsNull() || argument.text.empty()) continue;
    ResolveOptions options;
    options.wholeTwoDimensional = true;
    // Unusable reports the type message; Failed was reported while resolving, so only false is
    // returned.
    switch (ResolveArrayReference(call, argument.text, arrays[i], options)) {
      case Resolved::Ok:
        if (!ReadElements(call, arrays[i], out.elements)) {
          call.Error(TypeMismatchMessage());
          return false;
        }
        break;
      case Resolved::Unusable:
        call.Error(TypeMismatchMessage());
        return false;
      case Resolved::Failed:
        return false;
    }
  }
  return true;
}

void DllCalls::WriteBackAll(const DllCallImage& image, const std::vector<DllArgument>& arguments,
                            const std::vector<ArrayReference>& arrays, BuiltinCall& call) {
  // Writes stop between elements once the run is stopping; only an argument written as a place (a
  // variable, say) gets a plain value back, because a literal has nowhere to go.
  for (dll::WriteBack& back : image.ReadBack(arguments)) {
    if (call.context.hooks.IsStopping()) return;
    if (back.isArray) {
      WriteElements(call, arrays[back.argument], back.elements);
      continue;
    }
    const std::u16string& place = arguments[back.argument].source;
    if (lang::IsPlaceText(place)) call.context.store.PutValue(place, std::move(back.value), call.context);
  }
}

std::optional<CallOutcome> DllCalls::Call(std::u16string_view declaredName, std::u16string_view declaration,
                                          const lang::CallSite& site, lang::EvalContext& context) {
  // Without an engine in the registry, the evaluation hooks serve as the engine.
  lang::TUScript& engine = registry_.Engine() ? *registry_.Engine() : static_cast<lang::TUScript&>(context.hooks);
  ArgumentFrame noArguments;
  // The frame is empty because the arguments are evaluated here, by the declaration, not
  // beforehand.
  BuiltinCall call{engine, context, site, noArguments};
  call.result = Value::Number(0);
  // The result is 0 and carries call.failed as it stands at that moment.
  auto abandoned = [&call] { return CallOutcome{Value::Number(0), call.failed}; };

  const std::shared_ptr<const DllSignature> signature = SignatureOf(declaration);
  std::vector<DllArgument> arguments;
  std::vector<ArrayReference> arrays;
  if (!GatherArguments(*signature, call, arguments, arrays)) return CallOutcome{Value::Number(0), true};
  // A stop during argument evaluation ends the call before anything is built or loaded.
  if (context.hooks.IsStopping()) return CallOutcome{Value::Number(0), true};

  dll::VariantBridge* variants = variants_.get();
  DllCallImage image;
  // Argument errors are reported before the library is loaded or the export looked up.
  switch (image.Build(*signature, arguments, variants)) {
    case BuildError::kNone: break;
    case BuildError::kArgumentType: call.Error(TypeMismatchMessage()); return abandoned();
    case BuildError::kNoRule: call.Error(u"Error"); return abandoned();
    case BuildError::kUnclosedStructure:
      call.Error(Msg(u"{構造体}が正しく閉じていません", u"SyntaxError-60"));
      return abandoned();
    case BuildError::kStructureText: {
      // The text would pass the end of the structure: nothing is written
      // past it, and the call is not made.
      const std::u16string size = std::u16string(u"2048");
      MessageBoxText(nullptr, Msg(u"構造体の大きさは" + size + u"バイトまでです",
                                  u"size of structure is up to " + size + u"byte"),
                     kMbOk);
      return abandoned();
    }
  }
  if (signature->dllFile.empty()) {
    call.Error(u"SyntaxError-61");
    return abandoned();
  }
  void* library = Library(signature->dllFile);
  if (!library) {
    call.Error(u"Not DLL: " + signature->dllFile);
    return abandoned();
  }
  const int returnType = signature->returnType;
  if (returnType == lang::kDllUnknown) {
    call.Error(Msg(u"DLLの戻り値の定義が間違っています", u"Definition of the return value of DLL is wrong"));
    return abandoned();
  }
  std::string exportName;
  platform::Utf16ToAnsi(dll::ExportNameOf(declaredName), exportName);
  void* function = platform::FindExport(library, exportName);
  if (!function) {
    // A missing export with a text return type quietly gives Null; any other return type is an
    // error.
    const bool textResult = returnType == lang::kDllString || returnType == lang::kDllPChar ||
                            returnType == lang::kDllWString || returnType == lang::kDllPWChar;
    if (textResult) return CallOutcome{Value::Null(), false};
    call.Error(u"Not DLL Function: " + std::u16string(declaredName));
    return abandoned();
  }

  // A VARIANT (or SAFEARRAY) result is returned through a hidden first
  // argument: the address of the variant the callee fills.
  const bool variantResult = returnType == lang::kDllVariant || returnType == lang::kDllSafeArray;
  if (variantResult && !variants) {
    call.Error(TypeMismatchMessage());
    return abandoned();
  }
  // A zeroed, 8-byte aligned buffer for the callee to fill; its address becomes the first slot,
  // ahead of the image's slots.
  alignas(8) uint8_t resultVariant[24] = {};
  std::vector<uint64_t> slots;
  if (variantResult) slots.push_back(reinterpret_cast<uint64_t>(resultVariant));
  for (const uint64_t slot : image.Slots()) slots.push_back(slot);

  // A machine exception in the callee comes back as faulted with its code, instead of ending the
  // program.
  const platform::MachineCall machine = platform::CallWithSlots(function, slots);
  if (machine.faulted) {
    // Reported as the executor reports an exception that escapes a statement.
    call.Error(u"Analysis: " + platform::ExceptionCodeText(machine.exceptionCode) + u" in " +
               std::u16string(declaredName));
    return abandoned();
  }
  Value result;
  if (variantResult) {
    result = variants->FromVariant(resultVariant);
    // The variant is cleared after conversion, so what it held is released.
    variants->Clear(resultVariant);
  } else {
    result = dll::DecodeResult(returnType, signature->returnIsHandle, machine.integerResult, machine.floatingResult);
  }
  // Write-back happens only after a call that returned normally.
  WriteBackAll(image, arguments, arrays, call);
  return CallOutcome{std::move(result), false};
}

}  // namespace

void RegisterDllCalls(BuiltinRegistry& registry) {
  DllCalls& calls = registry.AddFamily(std::make_unique<DllCalls>(registry));
  // The lambda keeps a reference to the family, which the registry owns for as long as it keeps
  // the callback.
  registry.SetDllCall([&calls](std::u16string_view name, std::u16string_view declaration, const lang::CallSite& site,
                              lang::EvalContext& context) { return calls.Call(name, declaration, site, context); });
}

}  // namespace orba::builtins
