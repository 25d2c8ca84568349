// The type words of DEF_DLL declarations. The precompiler checks every
// declared parameter against this table; the DLL call marshals by it.
#pragma once

#include <string>
#include <string_view>

namespace orba::lang {

enum DllTypeCode : int {
  kDllUnknown = 0,
  kDllInt = 1, kDllFloat = 2, kDllDouble = 3, kDllString = 4, kDllPChar = 5, kDllWord = 6,
  kDllDword = 7, kDllByte = 8, kDllChar = 9, kDllWChar = 10, kDllLongLong = 11, kDllExtended = 12,
  kDllWString = 13, kDllPWChar = 14, kDllVoid = 16, kDllVariant = 17, kDllSafeArray = 18,
  kDllOpenStruct = 20, kDllCloseStruct = 21,
  kDllVarFlag = 256,    // added for "VAR " (by reference)
  kDllArrayFlag = 256,  // added again for "[]"
};

// Code of a bare type word (upper case, no "VAR ", no "[]"); kDllUnknown
// when the word is not a type.
int DllTypeOfWord(std::u16string_view word);
// Whether "[]" may follow the type (judged without the VAR flag).
bool DllTypeAllowsArray(int code);
// Code of one parameter token ("VAR INT[]", "DWORD count"): the base code,
// plus kDllVarFlag for "VAR "; kDllUnknown when the type is not known or
// not allowed by reference. `isArray` tells whether "[]" was written;
// `word`, when given, receives the bare type word in upper case.
int DllParameterCode(std::u16string_view token, bool& isArray, std::u16string* word = nullptr);

// Checks the parameter list of a declaration: the text after the "(" that
// follows the function name, up to and including the return part. Returns
// "" when every type is known, else the message to store as the
// statement's error (without the error marker).
std::u16string CheckDllDeclaration(std::u16string_view parameters);

}  // namespace orba::lang
