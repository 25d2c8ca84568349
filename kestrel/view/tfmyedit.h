// The script editor `TFMyEdit`: one child window drawn with GDI that shows a
// TextModel with its line-number gutter, breakpoint marks, the paused line
// and the colours of the script's words, and edits it with the keyboard,
// the mouse, the input method and the clipboard. It answers the standard
// edit-control messages, so other programs read and drive it like an edit
// control.
//
// The debugger window creates one per tab with Create(), loads a file with
// LoadIntoEditor() and talks to it through the operations below. Lines are
// 0-based everywhere.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "kestrel/editor/breakpoint_carry.h"
#include "kestrel/editor/editor_settings.h"
#include "kestrel/editor/text_model.h"
#include "kestrel/editor/word_classes.h"

namespace orba::kestrel {

class TFMyEdit {
 public:
  // Creates the editor as a child of `parent` covering `area`. `settings`
  // and `classifier` (held by the options window) must outlive it. The
  // window owns the object: it is deleted when the window is destroyed.
  static TFMyEdit* Create(HWND parent, const RECT& area, int controlId, const EditorSettings& settings,
                          const WordClassifier& classifier);
  // The editor of a window of the editor's class, or null.
  static TFMyEdit* FromWindow(HWND window);
  HWND Window() const { return window_; }

  // Reads `path` (any of the system's encodings) and shows it coloured,
  // with the caret at the start. True when the file could not be read; the
  // editor then keeps what it showed and `error` says why.
  bool LoadIntoEditor(std::u16string_view path, platform::FileError* error = nullptr);
  // Shows `lines` as a new, unsaved script (encoding 4, no path).
  void LoadLines(TextLines lines);
  // Re-applies fonts, colours, tab width and spacing after the settings
  // changed; keeps the text and the modified flag.
  void ReapplySettings();
  // Writes the lines in the encoding they were read in; an empty path
  // means the editor's own. Saving to the own path clears the modified
  // flag; with `adopt` a given path becomes the own path. True when writing
  // failed: the old file and the editor's text then stay as they were.
  bool SaveToFile(std::u16string_view path, bool adopt, platform::FileError* error = nullptr);

  // Caret to the start of `line` (-1: the last line). With setCurrent the
  // line becomes the paused line and is selected with its line end.
  void MarkLine(int line, bool setCurrent);
  void ClearCurrentLine();
  int CurrentLine() const { return currentLine_; }
  int CaretLine() const { return caret_.line; }
  // Searches from the caret (see TextModel::Search); the caret goes to the
  // match, selected with selectMatch. Returns the line, or -1.
  int SearchText(bool down, std::u16string_view text, bool selectMatch);

  bool HasBreakpoint(int line) const { return model_.HasMark(line); }
  // A conditional breakpoint's expression (empty: it always stops).
  const std::u16string& BreakpointCondition(int line) const { return model_.MarkCondition(line); }
  // Sets the line's breakpoint (where a statement can stop) with `condition`;
  // false when the line can hold none.
  bool SetConditionalBreakpoint(int line, std::u16string condition);
  void SetBreakpoint(int line, bool marked);
  // The gutter click: clears a mark, or sets one where a statement can stop.
  void ToggleBreakpoint(int line);
  std::vector<CarriedBreakpoint> SaveBreakpoints() const;
  void RestoreBreakpoints(const std::vector<CarriedBreakpoint>& breakpoints);

  bool IsModified() const { return model_.IsModified(); }
  void SetModified(bool modified) { model_.SetModified(modified); }
  int LineCount() const { return model_.LineCount(); }
  TextLines Lines() const { return model_.Lines(); }
  const std::u16string& LineText(int line) const { return model_.Line(line); }
  std::u16string SelectedText() const;
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool IsReadOnly() const { return readOnly_; }
  // Nested batches: nothing repaints until the last one ends.
  void SuspendUpdates(bool suspend);
  const std::u16string& OwnPath() const { return ownPath_; }
  int Encoding() const { return encoding_; }
  const TextModel& Model() const { return model_; }
  // Pixel height of one line (0 before the window has a font).
  int LineHeight() const { return lineHeight_; }

  ~TFMyEdit();

 private:
  friend bool RegisterEditorClass();
  TFMyEdit(const EditorSettings& settings, const WordClassifier& classifier);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleEditMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

  // Layout and fonts (editor_paint.cpp).
  void CreateFonts();
  void FreeFonts();
  int CharWidth(const std::u16string& line, size_t at);
  void MeasureBlock(HDC dc, char16_t c);
  bool Missing(char16_t c) const { return c >= 0x80 && missing_[c]; }
  int XOf(int line, int col);  // pixels from the start of the text, scroll not applied
  int ColAt(int line, int x);
  int LineWidth(int line);
  int TextLeft() const { return gutterWidth_ + kLeftMargin - scrollX_; }
  int VisibleRows() const;
  void Paint(HDC target, const RECT& area);
  void PaintLine(HDC dc, int line, int y, const RECT& area);
  void PaintGutter(HDC dc, const RECT& area);

  // Scrolling and the caret (editor_window.cpp).
  void UpdateScrollBars();
  void ScrollToLine(int firstLine);
  void ScrollByLines(int lines);
  void ScrollX(int x);
  void EnsureCaretVisible();
  void PlaceCaret();
  void SetSelection(TextPos anchor, TextPos caret, bool keepColumn = false);
  void InvalidateLines(int first, int last);
  void AfterEdit();
  TextPos PosFromPoint(int x, int y);
  void HandleVScroll(int code);
  void PageScroll(bool up);

  // Editing (editor_input.cpp).
  void ReplaceSelection(std::u16string_view text, EditKind kind);
  void DeleteSelectionOr(bool forward);
  void TypeCharacter(wchar_t c);
  void KeyDown(WPARAM key);
  void MoveCaret(WPARAM key, bool shift, bool ctrl);
  void MouseDown(int x, int y, bool shift, UINT button);
  void MouseMove(int x, int y);
  void DoubleClick(int x, int y);
  void Wheel(int delta);
  void ImeStart();
  bool ImeResult();
  void UndoRedo(bool redo);
  void ClearBlankMarkAt(int line);

  // Clipboard and popup (editor_clipboard.cpp, editor_popup.cpp).
  bool CopySelection();
  void CutSelection();
  void Paste();
  void ShowPopup(int screenX, int screenY, bool byKey);
  void ShowHelp();
  void ChooseHelpWord(TextPos at);

  const EditorSettings& settings_;
  const WordClassifier& classifier_;
  TextModel model_;
  HWND window_ = nullptr;

  // Fonts by effects (0 plain, 1 bold, 2 italic, 3 both) and metrics.
  std::array<HFONT, 4> fonts_{};
  // Characters the editor's font lacks (Japanese in a Latin font) are drawn
  // in a font that has them, on the same baseline.
  std::array<HFONT, 4> fallbackFonts_{};
  std::vector<bool> missing_;  // per UTF-16 unit, valid once its block is measured
  int baseline_ = 0;
  int dpi_ = 96;
  int lineHeight_ = 0;
  int gutterOffset_ = 0;
  int gutterWidth_ = 0;
  int tabPixels_ = 32;
  int ascentOffset_ = 0;
  std::vector<uint8_t> widths_;      // per UTF-16 unit, 0 = not measured yet
  std::vector<bool> widthBlocks_;   // which blocks of 256 are measured
  static constexpr int kLeftMargin = 8;

  // View state.
  int firstLine_ = 0;
  int scrollX_ = 0;
  int widestLine_ = 0;
  TextPos anchor_;
  TextPos caret_;
  int wantedX_ = -1;  // column kept while moving up and down
  bool focused_ = false;
  bool dragging_ = false;
  bool readOnly_ = false;
  int suspend_ = 0;
  int wheelRest_ = 0;
  int recolourCount_ = 0;

  // Per-editor state of the script editor.
  int encoding_ = kEncodingAnsi;
  int currentLine_ = -1;
  int keyLine_ = -1;
  int wheelLines_ = 3;
  bool popupByKey_ = false;
  std::u16string helpWord_;
  std::u16string ownPath_;
  bool inClipboard_ = false;
  HBITMAP backBuffer_ = nullptr;
  SIZE backSize_{};
};

// Registers the editor's window class (once per process; Create does it).
bool RegisterEditorClass();

}  // namespace orba::kestrel
