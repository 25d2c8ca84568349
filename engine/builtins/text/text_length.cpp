// LENGTH(x): x is read as written. A declared array (with some of its
// indexes) gives the element count of the next dimension, a hash table its
// number of entries, an object with items their number, any other value its
// length as text (an array value its element count).
#include <mutex>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/text/text_common.h"
#include "engine/builtins/text/text_functions.h"
#include "engine/com/collection_array.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/compile/expression_parser.h"
#include "engine/lang/data/variable_store.h"

namespace orba::builtins::text {

namespace {

using lang::Value;

// Result arrays of other built-ins: LENGTH of one that was never filled is
// 0 rather than an error about an unknown name.
constexpr std::u16string_view kResultArrayNames[] = {
    u"EVENT_PRM", u"GETDIR_FILES", u"ALL_ITEM_LIST", u"ALL_WIN_ID", u"ALL_OLE_ITEM", u"ALL_IMG_X", u"ALL_IMG_Y",
};

// A text that can be a variable's name (maybe module-qualified): no
// operator, bracket, quote or blank in it, and not a number.
bool CanBeName(std::u16string_view text) {
  if (text.empty() || (text[0] >= u'0' && text[0] <= u'9')) return false;
  for (char16_t c : text) {
    if (c <= u' ' || c == u'\u3000') return false;
    switch (c) {
      case u'(': case u')': case u'[': case u']': case u'"': case u'+': case u'-': case u'*': case u'/':
      case u'=': case u'<': case u'>': case u',': case u'&': case u'|': case u'!': case u'^': case u'%':
      case u'\'':
        return false;
      default:
        break;
    }
  }
  return true;
}

// The count of a value: elements of an array's first dimension, else the
// characters of its text form.
int64_t MeasureValue(const Value& value) {
  if (value.IsArray()) {
    const auto& bounds = value.ArrayBounds();
    return bounds.empty() ? 0 : bounds[0].count;
  }
  if (value.IsString()) return static_cast<int64_t>(CharacterCount(value.StringText()));
  return static_cast<int64_t>(CharacterCount(lang::ValueToText(value)));
}

bool MeasureEvaluated(BuiltinCall& call) {
  if (call.site.arguments.empty()) {
    call.result = CountValue(0);
    return true;
  }
  lang::EvalOutcome outcome = lang::EvaluateArgument(call.site.arguments[0], call.context);
  if (outcome.failed) {
    call.failed = true;
    return false;
  }
  // An object with items counts them (into ALL_OLE_ITEM_TMP, as GETOLEITEM
  // would); one without is measured as its text.
  if (outcome.value.IsObjectKind()) {
    const com::MemberOutcome items =
        com::EnumerateIntoArray(outcome.value, u"ALL_OLE_ITEM_TMP", call.context.store, call.context.frame);
    if (items.ok) {
      call.result = CountValue(items.value.IntegerValue());
      return true;
    }
  }
  call.result = CountValue(MeasureValue(outcome.value));
  return true;
}

// Step for a declared array: true when `name` is one (the result is set).
bool MeasureDeclaredArray(BuiltinCall& call, std::u16string_view source, std::u16string_view name) {
  lang::VariableStore& store = call.context.store;
  const lang::ArrayArgument array = store.ResolveArrayArgument(name, call.context, true);
  if (!array.Found()) return false;
  std::vector<int64_t> bounds;
  {
    std::unique_lock<std::recursive_mutex> lock(store.GlobalLock(), std::defer_lock);
    if (array.frame == &store.Globals()) lock.lock();
    const lang::VariableSlot& slot = array.frame->Slot(array.slot);
    if (!slot.IsArray()) return false;
    bounds = slot.bounds;
  }
  size_t indexes = 0;
  if (source.size() > name.size()) {
    // "A[1]" or "A[1][2]" or "A[1, 2]"; "A[1].member" is measured as text.
    const std::u16string_view rest = source.substr(name.size());
    if (rest.find(u"].") != std::u16string_view::npos || rest.back() != u']') {
      MeasureEvaluated(call);
      return true;
    }
    indexes = lang::SplitIndexList(rest.substr(1, rest.size() - 2)).size();
  }
  if (indexes >= bounds.size()) {
    MeasureEvaluated(call);
    return true;
  }
  call.result = CountValue(bounds[indexes] + 1);
  return true;
}

int HashTableEntries(BuiltinCall& call, std::u16string_view name) {
  lang::THensuFmt& frame = call.context.frame;
  const int local = frame.FindHashTable(name);
  if (local >= 0) return frame.HashTable(local).Count();
  lang::VariableStore& store = call.context.store;
  std::lock_guard<std::recursive_mutex> lock(store.GlobalLock());
  const int global = store.ModuleQualified(name, frame, lang::VariableStore::GlobalTable::HashTables);
  if (global >= 0) return store.Globals().HashTable(global).Count();
  return -1;
}

void Length(BuiltinCall& call) {
  const std::u16string_view source = SourceText(call, 0);
  const size_t bracket = source.find(u'[');
  const std::u16string_view name = source.substr(0, bracket);
  if (CanBeName(name)) {
    if (MeasureDeclaredArray(call, source, name)) return;
    if (bracket == std::u16string_view::npos) {
      for (std::u16string_view resultName : kResultArrayNames) {
        if (name == resultName) {
          call.result = CountValue(0);
          return;
        }
      }
      const int entries = HashTableEntries(call, name);
      if (entries >= 0) {
        call.result = CountValue(entries);
        return;
      }
    }
  }
  MeasureEvaluated(call);
}

}  // namespace

void RegisterLengthFunction(BuiltinRegistry& registry) { registry.Register(BuiltinCode(u"LENGTH"), Length); }

}  // namespace orba::builtins::text
