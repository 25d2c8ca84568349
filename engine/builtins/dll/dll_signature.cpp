/*
 * Parses a DEF_DLL declaration into a DllSignature. The text is upper-cased and any trailing PACK
 * is removed. The part before the first ")" is split into parameter items and bracket items, and
 * the part after it gives the return type and the DLL file. ExportNameOf gives the exported name
 * from a declared name.
 */
#include "engine/builtins/dll/dll_signature.h"

#include "engine/common/string_helpers.h"

namespace orba::builtins::dll {
namespace {

// These two words mark a parameter or result as a handle, which dll_image makes 8 bytes wide.
bool IsHandleWord(std::u16string_view word) { return word == u"HWND" || word == u"HMENU"; }

bool EndsWith(std::u16string_view text, std::u16string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Blank tokens are dropped, so an empty list or a comma next to a bracket adds nothing. A token
// whose code is unknown is still added and counted.
void AddParameter(DllSignature& signature, std::u16string_view raw) {
  const std::u16string_view token = TrimBlanksView(raw);
  if (token.empty()) return;
  DllParameter parameter;
  parameter.token = std::u16string(token);
  std::u16string word;
  const int code = lang::DllParameterCode(token, parameter.isArray, &word);
  if (code != lang::kDllUnknown) {
    // A code at or above kDllVarFlag marks a VAR parameter, and the remainder is its type.
    parameter.type = code % lang::kDllVarFlag;
    parameter.byRef = code >= lang::kDllVarFlag;
    parameter.isHandle = IsHandleWord(word);
  }
  signature.items.push_back(std::move(parameter));
  ++signature.parameterCount;
}

void ReadReturnPart(DllSignature& signature, std::u16string_view rest) {
  // The first word (cut at a blank, ":" or ";") is the return type and the
  // rest, less one leading ":" or ";", the DLL file; a lone word is the
  // DLL file of a VOID function.
  std::u16string_view text = TrimBlanksView(rest);
  // For example, "INT:USER32.DLL" is cut at ":" into "INT" and file "USER32.DLL". A lone
  // "USER32.DLL" has no cut, so it becomes the file of a VOID function.
  if (!text.empty() && (text.front() == u':' || text.front() == u';')) text = TrimBlanksView(text.substr(1));
  const size_t cut = text.find_first_of(u" :;");
  const std::u16string_view word = text.substr(0, cut);
  std::u16string_view file = cut == std::u16string_view::npos ? std::u16string_view() : TrimBlanksView(text.substr(cut));
  if (!file.empty() && (file.front() == u':' || file.front() == u';')) file = TrimBlanksView(file.substr(1));
  if (file.empty()) {
    signature.returnWord = u"VOID";
    signature.dllFile = std::u16string(word);
  } else {
    signature.returnWord = std::u16string(word);
    signature.dllFile = std::u16string(file);
  }
  signature.returnType = lang::DllTypeOfWord(signature.returnWord);
  signature.returnIsHandle = IsHandleWord(signature.returnWord);
  // Bracket words are not valid return types.
  if (signature.returnType == lang::kDllOpenStruct || signature.returnType == lang::kDllCloseStruct)
    signature.returnType = lang::kDllUnknown;
}

}  // namespace

DllSignature ReadDllSignature(std::u16string_view declaration) {
  DllSignature signature;
  std::u16string text = UpperCase(TrimBlanksView(declaration));
  // Both endings are 5 characters long: "(INT):X.DLL:PACK" becomes "(INT):X.DLL", and a ":" left
  // in front of a blank PACK is removed as well.
  if (EndsWith(text, u" PACK") || EndsWith(text, u":PACK")) {
    signature.packed = true;
    text = TrimBlanks(std::u16string_view(text).substr(0, text.size() - 5));
    if (!text.empty() && text.back() == u':') text = TrimBlanks(std::u16string_view(text).substr(0, text.size() - 1));
  }
  // The parameter list ends at the first ")"; a declaration without one
  // has only its return part.
  const size_t close = text.find(u')');
  const std::u16string_view list =
      close == std::u16string::npos ? std::u16string_view() : std::u16string_view(text).substr(0, close);
  const std::u16string_view rest =
      close == std::u16string::npos ? std::u16string_view(text) : std::u16string_view(text).substr(close + 1);

  // Split at "," "{" and "}" ("{" and "}" are tokens of their own); the walk
  // ends at a token holding ":", ";" or ".".
  std::u16string token;
  bool ended = false;
  // For example, "INT,{WORD}" gives the items INT, {, WORD and }; the empty tokens before "{" and
  // at the end are dropped.
  for (const char16_t c : list) {
    if (c != u',' && c != u'{' && c != u'}') {
      token.push_back(c);
      continue;
    }
    if (token.find_first_of(u":;.") != std::u16string::npos) {
      ended = true;
      break;
    }
    AddParameter(signature, token);
    token.clear();
    if (c == u'{' || c == u'}') {
      DllParameter bracket;
      bracket.kind = c == u'{' ? DllParameter::Kind::kOpen : DllParameter::Kind::kClose;
      bracket.token = std::u16string(1, c);
      signature.items.push_back(std::move(bracket));
    }
  }
  // The last token counts only when the walk did not stop early and the token holds none of ":",
  // ";" or ".".
  if (!ended && token.find_first_of(u":;.") == std::u16string::npos) AddParameter(signature, token);
  ReadReturnPart(signature, rest);
  return signature;
}

// For example, "LIB.FUNC" gives "FUNC"; a name with no dot is returned unchanged.
std::u16string_view ExportNameOf(std::u16string_view declaredName) {
  const size_t dot = declaredName.rfind(u'.');
  return dot == std::u16string_view::npos ? declaredName : declaredName.substr(dot + 1);
}

}  // namespace orba::builtins::dll
