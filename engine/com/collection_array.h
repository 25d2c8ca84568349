// A collection's items into a script array: what GETOLEITEM, LENGTH of an
// object and FOR-IN over an object share. The array (a local of the
// calling frame) is emptied first, so that it holds nothing when the
// object has no items to give.
#pragma once

#include <string_view>

#include "engine/com/member_calls.h"
#include "engine/lang/data/frame.h"
#include "engine/lang/data/variable_store.h"

namespace orba::com {

// The items of the collection `object` holds, into `arrayName`; the
// outcome's value is their count.
MemberOutcome EnumerateIntoArray(const lang::Value& object, std::u16string_view arrayName,
                                 lang::VariableStore& store, lang::THensuFmt& frame);

}  // namespace orba::com
