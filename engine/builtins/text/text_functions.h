// The text family of built-ins: COPY, LENGTH, POS, CHKNUM, VAL, FORMAT,
// CHGMOJ / REPLACE, TRIM, CHR, ASC, TOKEN, the byte-text functions LENGTHB,
// COPYB, POSB, ASCB, CHRB, ISUNICODE, STRCONV, ENCODE / DECODE,
// BETWEENSTR and LENGTHS.
//
// LENGTH's first argument and TOKEN's second are read as the source text
// of the call (a variable's name), never as a value.
#pragma once

#include <string_view>

#include "engine/builtins/builtin_call.h"

namespace orba::builtins {

class BuiltinRegistry;

// Registers the whole family (families.cpp calls it).
void RegisterTextFunctions(BuiltinRegistry& registry);

namespace text {

// The parts, one per file.
void RegisterBasicTextFunctions(BuiltinRegistry& registry);    // text_basic.cpp
void RegisterSearchTextFunctions(BuiltinRegistry& registry);   // text_search_functions.cpp
void RegisterLengthFunction(BuiltinRegistry& registry);        // text_length.cpp
void RegisterByteTextFunctions(BuiltinRegistry& registry);     // text_bytes.cpp
void RegisterEncodeFunctions(BuiltinRegistry& registry);       // text_encode_functions.cpp

// The source text of argument i as written in the call ("" when missing):
// what a built-in that takes a variable's name reads.
std::u16string_view SourceText(const BuiltinCall& call, int i);

// A count or a position as a script value: a 32-bit integer (a double in
// the unlikely case it does not fit).
lang::Value CountValue(int64_t count);

}  // namespace text

}  // namespace orba::builtins
