// One activation of a user function (or of __MAIN__, or of an included
// file's procedure): its frame of variables plus what the executor keeps
// while the function body runs.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/lang/data/frame.h"
#include "engine/lang/data/value.h"

namespace orba::lang {

struct TryEntry {
  int tryOffset = 0;      // offset of the TRY statement
  bool isExcept = false;  // the handler is EXCEPT (else FINALLY)
  int handlerOffset = 0;  // offset of the FINALLY / EXCEPT statement
  int endOffset = 0;      // offset of the ENDTRY
  int loopDepth = 0;      // loops running when the TRY began
};

struct Activation {
  explicit Activation(size_t headerIndex, size_t fendIndex) : frame(true), header(headerIndex), fend(fendIndex) {}
  Activation(size_t headerIndex, size_t fendIndex, FrameStorage&& storage)
      : frame(true, std::move(storage)), header(headerIndex), fend(fendIndex) {}

  THensuFmt frame;
  size_t header;  // statement index of the FUNCTION / PROCEDURE line
  size_t fend;    // statement index of its FEND

  bool exit = false;      // EXIT, EXITEXIT, a stop: the body ends
  int breakCount = 0;     // pending BREAK levels
  int continueCount = 0;  // pending CONTINUE levels
  int loopDepth = 0;      // loops being executed
  std::vector<TryEntry> tryStack;
  int exceptDepth = 0;    // active TRY blocks whose handler is EXCEPT
  std::vector<Value> withStack;

  // Ends the activation's values in the order of its destruction (the WITH
  // stack, then the frame) and hands back the frame's storage.
  FrameStorage End() {
    withStack.clear();
    tryStack.clear();
    return frame.TakeStorage();
  }

  // The statement running, relative to the header.
  int Offset() const { return frame.statementOffset; }
  void SetOffset(int offset) { frame.statementOffset = offset; }
  size_t Index() const { return header + static_cast<size_t>(frame.statementOffset); }
  bool Interrupted() const { return exit || breakCount > 0 || continueCount > 0; }
};

}  // namespace orba::lang
