// The word lists of the script editor and the classifier that puts a word
// of a script line into one of the colour classes. Function names, constants
// and key names come from the built-in tables of the engine, and the type
// words of DLL declarations from the DLL type table; the editor keeps its
// own lists only for what the engine does not tabulate (statement words,
// OPTION switches, special variables).
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "kestrel/editor/colour_runs.h"

namespace orba::kestrel {

struct EditorSettings;

class WordClassifier {
 public:
  WordClassifier();

  // The class of an upper-case word as the lists say (no colours yet):
  // a quoted text of 2 or more characters is a string; words of 24 or more
  // characters are plain; "VK_" words are constants when they name a key;
  // then statement words, constants, special variables, function names,
  // OPTION switches (only on an OPTION line) and DLL types (only on a
  // DEF_DLL line), the first hit deciding.
  int RawClass(std::u16string_view word, bool optionLine, bool externalDeclLine) const;

  // RawClass, normalised so that the class can be read back from the
  // colours: a class drawn like plain text is 0, and a class drawn exactly
  // like a lower class takes that lower class.
  int ClassifyWord(std::u16string_view word, bool optionLine, bool externalDeclLine,
                   const EditorSettings& settings) const;

  // 0 when the word (any case) is not a function name, 1 when it is, 2 when
  // it is also a mathematical function (its help sits under one anchor).
  int HelpKind(std::u16string_view word) const;

 private:
  using WordSet = std::unordered_set<std::u16string_view>;
  WordSet syntax_;
  WordSet options_;
  WordSet constants_;
  WordSet specials_;
  WordSet functions_;
  WordSet math_;
};

// The class that draws like `wordClass` under these settings: 0 when it
// looks like plain text, else the lowest class with the same colour and
// effects.
int NormaliseClass(int wordClass, const EditorSettings& settings);

}  // namespace orba::kestrel
