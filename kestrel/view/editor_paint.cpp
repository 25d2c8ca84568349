// Fonts, character widths and drawing: the text in the colours of its word
// classes, the selection, and the gutter with line numbers, breakpoint
// marks and the paused line. Everything is drawn into one back buffer and
// copied to the screen, so nothing flickers.
#include <algorithm>
#include <cwchar>
#include <map>

#include "kestrel/view/tfmyedit.h"

namespace orba::kestrel {
namespace {

// The gutter colours are drawn in PaintGutter; the selection colours are used in PaintLine, the
// first while the editor has the focus and the second while it does not.
constexpr COLORREF kGutterColour = RGB(0xF5, 0xF5, 0xF5);
constexpr COLORREF kGutterText = RGB(0, 0, 0);
constexpr COLORREF kGutterRule = RGB(0xDC, 0xDC, 0xDC);
constexpr COLORREF kCurrentLineColour = 0xF0CAA6;
constexpr COLORREF kMarkColour = 0x0000FF;
constexpr COLORREF kMarkedCurrentColour = 0xFF00FF;
constexpr COLORREF kSelectionColour = RGB(0xAD, 0xD6, 0xFF);
constexpr COLORREF kInactiveSelectionColour = RGB(0xDD, 0xE6, 0xF0);

// Together these two tests split UTF-16 code units into the lead half (D800–DBFF) and the trail
// half (DC00–DFFF) of a surrogate pair; CharWidth, ColAt and MeasureBlock use them to keep a pair
// together.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

}  // namespace

// Fonts are shared by every editor of the process (all tabs use the same
// settings) and kept until it ends: realising a font costs milliseconds,
// and opening a file in a new tab should not pay it again.
struct SharedFontSet {
  std::array<HFONT, 4> fonts{};
  std::array<HFONT, 4> fallback{};
};

// Looks up, or creates once, the four styles of the face and of the fallback for one face name and
// pixel height. The handles stay in the map for the life of the process; FreeFonts only forgets an
// editor's copies and deletes nothing.
static const SharedFontSet& SharedFonts(const std::u16string& name, int height) {
  static std::map<std::pair<std::u16string, int>, SharedFontSet> cache;
  // try_emplace inserts an empty set only when the key is new, so `added` tells whether the fonts
  // below still have to be created.
  auto [entry, added] = cache.try_emplace({name, height});
  if (!added) return entry->second;
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  font.lfQuality = ANTIALIASED_QUALITY;
  std::wstring face(name.begin(), name.end());
  // The LOGFONTW is zero-initialised and at most LF_FACESIZE - 1 characters are copied, so the
  // face name always keeps its terminating zero.
  wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  // The fallback copies every field and then changes only the face and the charset, so it has the
  // same height, pitch and quality as the main font.
  LOGFONTW fallback = font;
  wcsncpy(fallback.lfFaceName, L"MS Gothic", LF_FACESIZE - 1);
  fallback.lfCharSet = SHIFTJIS_CHARSET;
  // The index is a bit set of kEffectBold and kEffectItalic, so the four entries cover plain,
  // bold, italic and bold italic; PaintLine selects them with `style.effects & 3`.
  for (int effects = 0; effects < 4; ++effects) {
    font.lfWeight = fallback.lfWeight = (effects & kEffectBold) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = fallback.lfItalic = (effects & kEffectItalic) ? TRUE : FALSE;
    entry->second.fonts[effects] = CreateFontIndirectW(&font);
    entry->second.fallback[effects] = CreateFontIndirectW(&fallback);
  }
  return entry->second;
}

void TFMyEdit::FreeFonts() {
  fonts_ = {};
  fallbackFonts_ = {};
}

// Must run before any measuring or painting, because every width, row height and tab stop below
// comes from the font selected here. WM_CREATE calls it, and ReapplySettings calls it again.
void TFMyEdit::CreateFonts() {
  dpi_ = window_ ? static_cast<int>(GetDpiForWindow(window_)) : 96;
  if (dpi_ <= 0) dpi_ = 96;
  // A negative lfHeight asks for the character height in pixels. For example, 10 pt at 96 dpi
  // gives -MulDiv(10, 96, 72) = -13.
  const SharedFontSet& shared = SharedFonts(settings_.fontName, -MulDiv(settings_.fontSize, dpi_, 72));
  fonts_ = shared.fonts;
  fallbackFonts_ = shared.fallback;

  HDC dc = GetDC(window_);
  HGDIOBJ old = SelectObject(dc, fonts_[0]);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE digits{}, blank{};
  GetTextExtentPoint32W(dc, L"88888", 5, &digits);
  GetTextExtentPoint32W(dc, L" ", 1, &blank);
  SelectObject(dc, old);
  ReleaseDC(window_, dc);

  // Extra line spacing is a percentage of the natural height and is split evenly above and below.
  // For example, a natural height of 20 at 20 % gives extra 4, a row of 24 and a text top 2 px
  // lower.
  int natural = metrics.tmHeight + metrics.tmExternalLeading;
  int extra = natural * settings_.LineSpacePercent() / 100;
  lineHeight_ = std::max(1, natural + extra);
  ascentOffset_ = metrics.tmExternalLeading / 2 + extra / 2;
  baseline_ = ascentOffset_ + metrics.tmAscent;
  gutterOffset_ = std::max(0, (lineHeight_ - static_cast<int>(metrics.tmHeight)) / 2);
  // The gutter fits five digits, the width of "88888", which matches the five-character "%5d" or
  // "?%4d" numbers of PaintGutter; 6 px scaled by dpi and 2 more pixels leave room around them.
  gutterWidth_ = digits.cx + 2 + MulDiv(6, dpi_, 96);
  tabPixels_ = std::max(1, static_cast<int>(blank.cx) * std::max(1, settings_.tabWidth));
  // The new font invalidates every cached width. There is one byte per UTF-16 code unit, and 256
  // flags mark which 256-character blocks have been measured.
  widths_.assign(0x10000, 0);
  missing_.assign(0x10000, false);
  widthBlocks_.assign(0x100, false);
}

// Returns the pixel advance of the code unit at `at`. The second half of a surrogate pair counts
// 0, and the first half carries the width of the whole pair, so summing over a line gives its
// width.
int TFMyEdit::CharWidth(const std::u16string& line, size_t at) {
  char16_t c = line[at];
  if (IsLowSurrogate(c) && at > 0 && IsHighSurrogate(line[at - 1])) return 0;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  // A screen DC is fetched only when something actually needs measuring, so cached widths cost no
  // GDI call. It is released below on the same path.
  auto measuring = [&] {
    if (!dc) {
      dc = GetDC(window_);
      old = SelectObject(dc, fonts_[0]);
    }
    return dc;
  };
  int width;
  // Surrogate pairs are measured each time and not cached, because the tables hold one entry per
  // 16-bit code unit.
  if (IsHighSurrogate(c) && at + 1 < line.size() && IsLowSurrogate(line[at + 1])) {
    SIZE size{};
    GetTextExtentPoint32W(measuring(), reinterpret_cast<const wchar_t*>(line.data() + at), 2, &size);
    width = size.cx;
  } else {
    if (!widthBlocks_[c >> 8]) MeasureBlock(measuring(), c);
    width = widths_[c];
  }
  if (dc) {
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
  }
  return width;
}

// Widths of the 256 characters around `c`, and which of them the font
// lacks (measured in the fallback font instead).
void TFMyEdit::MeasureBlock(HDC dc, char16_t c) {
  // Masking off the low byte gives the block start. For example, c = 0x3042 measures 0x3000–0x30FF
  // in one call.
  const UINT first = c & 0xFF00;
  INT widths[256] = {};
  // If the measurement fails, every character in the block is given width 8, so the layout still
  // advances.
  if (!GetCharWidth32W(dc, first, first + 255, widths)) std::fill(std::begin(widths), std::end(widths), 8);
  // The glyph check is skipped when the block is 0 and `c` is ASCII; otherwise every code unit of
  // the block is checked against the main font.
  if (first >= 0x100 || c >= 0x80) {
    wchar_t chars[256];
    WORD glyphs[256] = {};
    for (int i = 0; i < 256; ++i) chars[i] = static_cast<wchar_t>(first + i);
    if (GetGlyphIndicesW(dc, chars, 256, glyphs, GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR) {
      INT fallbackWidths[256] = {};
      HGDIOBJ previous = SelectObject(dc, fallbackFonts_[0]);
      bool measured = GetCharWidth32W(dc, first, first + 255, fallbackWidths);
      SelectObject(dc, previous);
      for (int i = 0; i < 256; ++i) {
        // A code unit keeps its main-font width when the font has its glyph (0xFFFF marks a
        // missing one), when it is ASCII, or when it is half of a surrogate pair.
        if (glyphs[i] != 0xFFFF || first + i < 0x80 || (first + i >= 0xD800 && first + i < 0xE000)) continue;
        missing_[first + i] = true;
        if (measured) widths[i] = fallbackWidths[i];
      }
    }
  }
  // Clamping to 1–255 fits the uint8_t table and gives every character at least one pixel, so
  // positions keep rising along a line.
  for (int i = 0; i < 256; ++i) widths_[first + i] = static_cast<uint8_t>(std::clamp(widths[i], 1, 255));
  widthBlocks_[c >> 8] = true;
}

// Returns the pixel offset of column `col` from the text's left edge, with no scrolling applied. A
// tab jumps to the next multiple of tabPixels_; for example, with tabPixels_ 32, a tab at x 40
// goes to (40 / 32 + 1) * 32 = 64.
int TFMyEdit::XOf(int line, int col) {
  if (line < 0 || line >= model_.LineCount()) return 0;
  const std::u16string& text = model_.Line(line);
  col = std::clamp(col, 0, static_cast<int>(text.size()));
  int x = 0;
  for (int i = 0; i < col; ++i) x = text[i] == u'\t' ? (x / tabPixels_ + 1) * tabPixels_ : x + CharWidth(text, i);
  return x;
}

// The inverse of XOf. A point belongs to the character before it until it passes that character's
// middle. For example, with a character from 10 to 20, x 14 gives that column and x 15 gives the
// next. A point past the end gives the line length.
int TFMyEdit::ColAt(int line, int x) {
  const std::u16string& text = model_.Line(line);
  int at = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int next = text[i] == u'\t' ? (at / tabPixels_ + 1) * tabPixels_ : at + CharWidth(text, i);
    if (x < (at + next) / 2) {
      // Never between the halves of a surrogate pair.
      if (IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1])) return static_cast<int>(i) - 1;
      return static_cast<int>(i);
    }
    at = next;
  }
  return static_cast<int>(text.size());
}

int TFMyEdit::LineWidth(int line) { return XOf(line, model_.LineLength(line)); }

// Draws the rectangle `area` of the client into the back buffer and copies just that rectangle to
// `target`. Text rows are drawn first, and then the gutter on top.
void TFMyEdit::Paint(HDC target, const RECT& area) {
  RECT client;
  GetClientRect(window_, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  // The back buffer only ever grows to the largest client size seen. Its contents outside `area`
  // are left from earlier paints.
  if (!backBuffer_ || backSize_.cx < client.right || backSize_.cy < client.bottom) {
    if (backBuffer_) DeleteObject(backBuffer_);
    backSize_ = {std::max<LONG>(client.right, backSize_.cx), std::max<LONG>(client.bottom, backSize_.cy)};
    backBuffer_ = CreateCompatibleBitmap(target, backSize_.cx, backSize_.cy);
  }
  HDC dc = CreateCompatibleDC(target);
  HGDIOBJ oldBitmap = SelectObject(dc, backBuffer_);
  HGDIOBJ oldFont = SelectObject(dc, fonts_[0]);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);

  RECT text{std::max(area.left, static_cast<LONG>(gutterWidth_)), area.top, area.right, area.bottom};
  SetBkColor(dc, settings_.background);
  // ETO_OPAQUE with no characters fills the rectangle with the background colour. The fill starts
  // at the gutter edge and leaves the gutter to PaintGutter.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &text, nullptr, 0, nullptr);
  if (lineHeight_ > 0) {
    // Rows count from the top of the client, and row r shows line firstLine_ + r. For example,
    // with a row height of 20, an area from 45 to 90 repaints rows 2 to 4.
    int firstRow = area.top / lineHeight_;
    int lastRow = (area.bottom - 1) / lineHeight_;
    // Clipping to the right of the gutter keeps horizontally scrolled text and selection bands
    // from spilling over the line numbers.
    HRGN clip = CreateRectRgn(gutterWidth_, area.top, area.right, area.bottom);
    SelectClipRgn(dc, clip);
    for (int row = firstRow; row <= lastRow; ++row) {
      int line = firstLine_ + row;
      if (line >= model_.LineCount()) break;
      PaintLine(dc, line, row * lineHeight_, area);
    }
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    if (area.left < gutterWidth_) PaintGutter(dc, area);
  }
  BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc, area.left, area.top,
         SRCCOPY);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
}

// Paints one text line at row top `y`: first the selection band, then the text in stretches of one
// colour and one font, each character placed at the offset XOf would give.
void TFMyEdit::PaintLine(HDC dc, int line, int y, const RECT& area) {
  const std::u16string& text = model_.Line(line);
  const ColourRuns& runs = model_.RunsOf(line);
  const int left = TextLeft();
  const int length = static_cast<int>(text.size());

  // The selected columns of this line; selEnd = length + 1 includes the
  // line end.
  TextPos from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  int selStart = -1, selEnd = -1;
  if (!(from == to) && line >= from.line && line <= to.line) {
    selStart = line == from.line ? from.col : 0;
    selEnd = line == to.line ? to.col : length + 1;
  }

  // Character positions, measured once for the visible part.
  std::vector<int> xs(length + 1);
  int x = 0;
  for (int i = 0; i < length; ++i) {
    xs[i] = x;
    x = text[i] == u'\t' ? (x / tabPixels_ + 1) * tabPixels_ : x + CharWidth(text, i);
  }
  xs[length] = x;

  if (selStart >= 0) {
    // When the selection covers the line end, the band reaches one space width past the text. For
    // example, with tabPixels_ 32 and a tab width of 4, it extends 8 px.
    int endX = selEnd > length ? xs[length] + tabPixels_ / std::max(1, settings_.tabWidth) : xs[selEnd];
    RECT band{left + xs[selStart], y, left + endX, y + lineHeight_};
    SetBkColor(dc, focused_ ? kSelectionColour : kInactiveSelectionColour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr);
  }

  // Draw stretches of one style, skipping what lies outside the area.
  std::vector<int> advances;
  size_t run = 0;
  int i = 0;
  while (i < length) {
    // Once a stretch starts right of the area, nothing after it on this line can be visible.
    if (left + xs[i] > area.right) break;
    while (run < runs.size() && runs[run].start + runs[run].length <= i) ++run;
    bool inRun = run < runs.size() && runs[run].start <= i;
    int end = inRun ? runs[run].start + runs[run].length : (run < runs.size() ? runs[run].start : length);
    end = std::min(end, length);
    int wordClass = inRun ? static_cast<int>(runs[run].wordClass) : 0;
    // Tabs are not drawn; each stretch stops before one, and where the
    // font changes to the fallback font or back.
    int stop = i;
    const bool fallback = Missing(text[i]);
    while (stop < end && text[stop] != u'\t' && Missing(text[stop]) == fallback) ++stop;
    // A stretch is drawn only when its end reaches the area's left edge, so text scrolled away to
    // the left is skipped.
    if (stop > i && left + xs[stop] >= area.left) {
      ClassStyle style = settings_.StyleOf(wordClass);
      SelectObject(dc, (fallback ? fallbackFonts_ : fonts_)[style.effects & 3]);
      SetTextColor(dc, style.colour);
      advances.resize(stop - i);
      // Passing the measured advances makes ExtTextOutW place each glyph where XOf and ColAt
      // expect it, including fallback-font glyphs and the empty width of a trail surrogate.
      for (int k = i; k < stop; ++k) advances[k - i] = xs[k + 1] - xs[k];
      ExtTextOutW(dc, left + xs[i], y + baseline_, 0, nullptr, reinterpret_cast<const wchar_t*>(text.data() + i),
                  stop - i, advances.data());
    }
    // A tab that ends a stretch is stepped over without drawing; its width is already in xs.
    i = (stop < end && text[stop] == u'\t') ? stop + 1 : stop;
  }
}

// Paints each gutter row that `area` touches: the background shows a breakpoint, the paused line
// or both, and the 1-based line number sits in five characters. Rows below the last line are
// filled blank. A one-pixel rule separates the gutter from the text.
void TFMyEdit::PaintGutter(HDC dc, const RECT& area) {
  SelectObject(dc, fonts_[0]);
  SetTextAlign(dc, TA_TOP | TA_LEFT);
  SetTextColor(dc, kGutterText);
  int firstRow = area.top / lineHeight_;
  int lastRow = (area.bottom - 1) / lineHeight_;
  for (int row = firstRow; row <= lastRow; ++row) {
    int line = firstLine_ + row;
    COLORREF background = kGutterColour;
    wchar_t number[16] = L"";
    int digits = 0;
    if (line < model_.LineCount()) {
      bool marked = model_.HasMark(line);
      bool current = line == currentLine_;
      if (marked && current) background = kMarkedCurrentColour;
      else if (marked) background = kMarkColour;
      else if (current) background = kCurrentLineColour;
      // A conditional breakpoint shows "?" before its line number.
      const bool conditional = marked && !model_.MarkCondition(line).empty();
      // A conditional breakpoint gives up one digit column for "?", so the number stays five
      // characters wide. swprintf returns a negative count on failure, which is drawn as no text.
      digits = swprintf(number, 16, conditional ? L"?%4d" : L"%5d", line + 1);
    }
    // The cell stops one pixel short of gutterWidth_, which leaves that column for the rule below;
    // ETO_CLIPPED cuts off numbers wider than the cell.
    RECT cell{0, row * lineHeight_, gutterWidth_ - 1, (row + 1) * lineHeight_};
    SetBkColor(dc, background);
    ExtTextOutW(dc, 0, row * lineHeight_ + gutterOffset_, ETO_OPAQUE | ETO_CLIPPED, &cell, number,
                std::max(digits, 0), nullptr);
  }
  RECT rule{gutterWidth_ - 1, area.top, gutterWidth_, area.bottom};
  SetBkColor(dc, kGutterRule);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rule, nullptr, 0, nullptr);
}

}  // namespace orba::kestrel
