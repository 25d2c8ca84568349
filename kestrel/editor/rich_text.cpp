/*
 * Turns a line's colour runs into stretches drawn in one style and uses them in two ways.
 * ReadBackRuns reports the runs as the user sees them. ColouredRichText writes a range of the
 * model as RTF whose colour table holds the text colour and the class colours. Both rely on
 * StyledSegments, which fills the gaps between runs with the plain-text style and merges
 * neighbours that look alike, so classes that share a style collapse into one stretch. In both,
 * the lowest class with a matching style decides the reported class or the colour index.
 */
#include "kestrel/editor/rich_text.h"

#include <algorithm>

namespace orba::kestrel {
namespace {

// A half-open stretch [start, start + length) of one line, drawn in a single style.
struct Segment {
  size_t start, length;
  ClassStyle style;
};

// One segment per stretch of equal colour and effects, gaps included.
std::vector<Segment> StyledSegments(const ColourRuns& runs, size_t lineLength, const EditorSettings& settings) {
  std::vector<Segment> segments;
  auto add = [&](size_t start, size_t length, ClassStyle style) {
    if (length == 0) return;
    // Merges only when the new piece starts exactly where the last one ends and has the same
    // style: a syntax run 2-5 and a constant run 5-7 drawn alike become one segment 2-7.
    if (!segments.empty() && segments.back().style == style && segments.back().start + segments.back().length == start) {
      segments.back().length += length;
    } else {
      segments.push_back({start, length, style});
    }
  };
  size_t at = 0;
  for (const ColourRun& run : runs) {
    // Runs are clamped to the line. A run that starts before the part already covered (overlapping
    // or out of order) is skipped entirely.
    size_t start = std::min<size_t>(run.start, lineLength);
    size_t end = std::min<size_t>(start + run.length, lineLength);
    if (start < at) continue;
    add(at, start - at, settings.StyleOf(kPlain));
    add(start, end - start, settings.StyleOf(run.wordClass));
    at = end;
  }
  // Text after the last run is plain; an empty line yields no segments at all.
  add(at, lineLength - std::min(at, lineLength), settings.StyleOf(kPlain));
  return segments;
}

void AppendAscii(std::string& out, std::string_view text) { out.append(text); }

void AppendNumber(std::string& out, long long value) { out += std::to_string(value); }

void AppendEscaped(std::string& out, std::u16string_view text) {
  for (char16_t c : text) {
    // RTF's own control characters are escaped with a backslash, and tabs become the \tab control
    // word.
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == u'\t') {
      out += "\\tab ";
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += "\\u";
      AppendNumber(out, static_cast<int16_t>(c));
      out += '?';
    }
  }
}

// Writes one colour-table entry from a 0x00BBGGRR value, so 0x00FF8000 gives
// \red0\green128\blue255;.
void AppendColour(std::string& out, uint32_t colour) {
  out += "\\red";
  AppendNumber(out, colour & 0xFF);
  out += "\\green";
  AppendNumber(out, (colour >> 8) & 0xFF);
  out += "\\blue";
  AppendNumber(out, (colour >> 16) & 0xFF);
  out += ';';
}

}  // namespace

ColourRuns ReadBackRuns(const ColourRuns& shown, size_t lineLength, const EditorSettings& settings) {
  ColourRuns runs;
  const ClassStyle plain = settings.StyleOf(kPlain);
  for (const Segment& segment : StyledSegments(shown, lineLength, settings)) {
    // Plain-looking stretches are left out, and a stretch whose style matches no class from
    // kSyntax up is dropped as well.
    if (segment.style == plain) continue;
    for (int wordClass = kSyntax; wordClass < kWordClassCount; ++wordClass) {
      if (settings.StyleOf(wordClass) == segment.style) {
        runs.push_back({static_cast<uint16_t>(segment.start), static_cast<uint16_t>(segment.length),
                        static_cast<uint8_t>(wordClass)});
        break;
      }
    }
  }
  return runs;
}

std::string ColouredRichText(const TextModel& model, TextPos from, TextPos to, const EditorSettings& settings) {
  from = model.Clamp(from);
  to = model.Clamp(to);
  if (to < from) std::swap(from, to);
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fprq1 ";
  AppendEscaped(out, settings.fontName);
  out += ";}}\n{\\colortbl;";
  // Colour 1 is the text colour, 2 to 7 the classes.
  AppendColour(out, settings.textColour);
  for (int wordClass = kSyntax; wordClass < kWordClassCount; ++wordClass) AppendColour(out, settings.classes[wordClass].colour);
  out += "}\n\\f0\\fs";
  // RTF font sizes are in half-points, so size 10 writes \fs20.
  AppendNumber(out, settings.fontSize * 2);
  out += ' ';
  for (int line = from.line; line <= to.line; ++line) {
    const std::u16string& text = model.Line(line);
    size_t begin = line == from.line ? from.col : 0;
    size_t end = line == to.line ? to.col : text.size();
    for (const Segment& segment : StyledSegments(model.RunsOf(line), text.size(), settings)) {
      // Each segment is cut down to the selected part of the line; segments wholly outside it are
      // skipped.
      size_t start = std::max(segment.start, begin);
      size_t stop = std::min(segment.start + segment.length, end);
      if (start >= stop) continue;
      int colourIndex = 1;
      // The colour index follows the lowest class drawn in this style, so classes that look alike
      // share one table entry. A plain-looking segment is forced back to index 1 even when some
      // class is styled like plain text.
      for (int wordClass = kSyntax; wordClass < kWordClassCount; ++wordClass) {
        if (settings.StyleOf(wordClass) == segment.style) {
          colourIndex = wordClass + 1;
          break;
        }
      }
      if (segment.style == settings.StyleOf(kPlain)) colourIndex = 1;
      out += "{\\cf";
      AppendNumber(out, colourIndex);
      if (segment.style.effects & kEffectBold) AppendAscii(out, "\\b");
      if (segment.style.effects & kEffectItalic) AppendAscii(out, "\\i");
      out += ' ';
      AppendEscaped(out, std::u16string_view(text).substr(start, stop - start));
      out += '}';
    }
    // Breaks go only between lines, so a range ending at column 0 of a line ends with \par and no
    // text from that line.
    if (line < to.line) out += "\\par\n";
  }
  out += "}";
  return out;
}

}  // namespace orba::kestrel
