// Script values to automation variants and back, for every variant kind:
// numbers of every width, currency, dates, strings, Booleans, error codes,
// objects (IDispatch and IUnknown), decimals (read as doubles), values
// passed by reference, and safe arrays of any element type and any number
// of dimensions (element order and bounds kept).
//
// Language rules on the way out: a Boolean of the language (stored as 1)
// goes as VARIANT_TRUE; an empty text as an empty string, never a null one;
// an ANSI string as a string.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <memory>
#include <string>

#include "engine/lang/data/value.h"

namespace orba::com {

class ObjectRegistry;

// Arrays beyond this many elements are refused both ways.
inline constexpr size_t kMaxArrayElements = size_t{1} << 24;

// On failure `error` says why (an unsupported kind, an array too large).
// `out` must be initialised (VariantInit); it receives new references.
bool ValueToVariant(const lang::Value& value, VARIANT& out, std::u16string& error);
// Objects in `in` become values of `registry`'s run.
bool VariantToValue(const VARIANT& in, const std::shared_ptr<ObjectRegistry>& registry, lang::Value& out,
                    std::u16string& error);

}  // namespace orba::com
