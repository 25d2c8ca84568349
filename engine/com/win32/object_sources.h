// Where scripts get COM objects from: a new object by ProgID (in-process
// or local server), the running object table, and the shell's windows
// (browser windows and folder windows of Shell.Application).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/com/member_calls.h"

namespace orba::com {

class ObjectRegistry;

struct ObjectOutcome {
  lang::Value value = FailureValue();
  bool ok = false;
  std::u16string error;  // the system's text of the failure
};

// A new object of the class named by `progId` (or by a class id in braces).
ObjectOutcome CreateObjectByProgId(std::u16string_view progId, const std::shared_ptr<ObjectRegistry>& registry);
// The object registered as running for `progId`'s class.
ObjectOutcome RunningObject(std::u16string_view progId, const std::shared_ptr<ObjectRegistry>& registry);

// A window of Shell.Application's Windows collection: with `browsersOnly`
// those of the browser (its program "IEXPLORE.EXE" or its frame class
// "IEFRAME"); with a title (upper case), those whose document's title (or
// its URL when the title is empty) contains it. `nth` > 0 takes the nth
// match; otherwise the last one wins.
ObjectOutcome FindShellWindow(bool browsersOnly, std::u16string_view upperTitle, int64_t nth,
                              const std::shared_ptr<ObjectRegistry>& registry);

}  // namespace orba::com
