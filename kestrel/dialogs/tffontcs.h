// The options window `TFfontCs`: the editor's font, colours and effects per
// word class, tab width and the font of the script's dialogs. It lives as
// long as the program, holds the settings every editor reads and the word
// classifier, reads "Kestrel.INI" when created and writes it at exit.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "kestrel/editor/editor_settings.h"
#include "kestrel/editor/word_classes.h"

namespace orba::kestrel {

// Control ids of the options window.
namespace options_ids {
enum : WORD {
  kTabLabel = 100, kTabCount, kFontLabel, kFontButton, kFontNotice, kTextColourButton, kBackgroundButton,
  kEffectsHeading, kClassGroup,
  kPanelFirst = 110,        // cor_pnl1 .. cor_pnl8
  kClassButtonFirst = 120,  // Button3 .. Button8
  kBoldFirst = 130,
  kItalicFirst = 140,
  kPreview = 150, kDialogFontLabel, kDialogFontButton,
};
}  // namespace options_ids

class TFfontCs {
 public:
  // Reads section SET of `iniPath` (defaults for what is missing).
  explicit TFfontCs(std::u16string iniPath);
  // Writes the settings back (every key but LineSpace).
  ~TFfontCs();
  TFfontCs(const TFfontCs&) = delete;
  TFfontCs& operator=(const TFfontCs&) = delete;

  const EditorSettings& Settings() const { return settings_; }
  const WordClassifier& Classifier() const { return classifier_; }
  int ClassifyWord(std::u16string_view word, bool optionLine, bool externalDeclLine) const {
    return classifier_.ClassifyWord(word, optionLine, externalDeclLine, settings_);
  }
  int HelpKind(std::u16string_view word) const { return classifier_.HelpKind(word); }

  // Shows the window modally. True on OK (the settings then hold the
  // choices; the caller re-applies them to every editor); Cancel changes
  // nothing.
  bool ShowModal(HWND owner);
  // Writes the settings file now; false when it could not be written.
  bool SaveSettings() const;
  const std::u16string& IniPath() const { return iniPath_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void FillControls();
  void ShowFontLabels();
  void ChooseEditorFont();
  void ChooseDialogFont();
  void ChoosePanelColour(int panel);
  void Commit();
  uint32_t& PanelColour(int panel);
  void DrawPreview(const DRAWITEMSTRUCT& item);

  std::u16string iniPath_;
  EditorSettings settings_;
  EditorSettings pending_;  // what the open window shows
  WordClassifier classifier_;
  HWND dialog_ = nullptr;
  std::array<HBRUSH, 8> panelBrushes_{};
};

// Whether a font of this name is installed (false for a name GDI would
// replace by another font).
bool FontInstalled(std::u16string_view name);

}  // namespace orba::kestrel
