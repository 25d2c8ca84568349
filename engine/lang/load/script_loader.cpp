#include "engine/lang/load/script_loader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/common/string_helpers.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/load/line_normalizer.h"
#include "engine/platform/platform.h"

namespace orba::lang {
namespace {

// File names are compared and CALLed in ASCII upper case: the POSIX
// platform layer finds such names without regard to ASCII case.
std::u16string AsciiUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

// ---------------------------------------------------------------------------
// Constant expressions of CALL file names: string literals, numbers, the
// folder names, constants, parentheses and "+".

constexpr int kMaxNesting = 200;  // parentheses; deeper is a failed expression

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) { return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }
bool IsNameStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || (c >= 0x80 && !IsBlank(c));
}
bool IsNameChar(char16_t c) { return IsNameStart(c) || IsDigit(c) || c == u'.' || c == u'@' || c == u'$'; }

std::u16string NumberText(double value) {
  char buffer[64];
  const auto result = (std::abs(value) < 1e15 && value == std::floor(value))
                          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value))
                          : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return U16(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

// "$" and hexadecimal digits, or decimal digits with an optional fraction
// and an optional signed exponent ("1E+2"; "1E2" is no number).
bool ConvertNumber(std::u16string_view token, double& value) {
  std::string ascii;
  for (char16_t c : token) {
    if (c >= 0x80) return false;
    ascii.push_back(static_cast<char>(c));
  }
  if (ascii[0] == '$') {
    if (ascii.size() == 1 || ascii.size() > 17) return false;
    unsigned long long bits = 0;
    const auto r = std::from_chars(ascii.data() + 1, ascii.data() + ascii.size(), bits, 16);
    if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size()) return false;
    value = static_cast<double>(bits);
    return true;
  }
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9') ++i;
    return i > start;
  };
  if (!digits()) return false;
  if (i < ascii.size() && ascii[i] == '.') {
    ++i;
    digits();
  }
  if (i < ascii.size() && (ascii[i] == 'E' || ascii[i] == 'e')) {
    ++i;
    if (i >= ascii.size() || (ascii[i] != '+' && ascii[i] != '-')) return false;
    ++i;
    if (!digits()) return false;
  }
  if (i != ascii.size()) return false;
  const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  return r.ec == std::errc() && std::isfinite(value);
}

struct ConstantValue {
  bool isText = true;
  std::u16string text;
  double number = 0;

  std::u16string AsText() const { return isText ? text : NumberText(number); }
};

class ConstantExpression {
 public:
  ConstantExpression(std::u16string_view text, const std::unordered_map<std::u16string, std::u16string>& constants)
      : text_(text), constants_(constants) {}

  bool Evaluate(ConstantValue& value) {
    if (!Sum(value)) return false;
    SkipBlanks();
    return pos_ == text_.size();
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  bool Sum(ConstantValue& value) {
    if (!Term(value)) return false;
    for (;;) {
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != u'+') return true;
      ++pos_;
      ConstantValue right;
      if (!Term(right)) return false;
      if (!value.isText && !right.isText && std::isfinite(value.number + right.number)) {
        value.number += right.number;
      } else {
        value.text = value.AsText() + right.AsText();
        value.isText = true;
      }
    }
  }

  bool Term(ConstantValue& value) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    const char16_t c = text_[pos_];
    if (c == u'"') return Literal(value);
    if (IsDigit(c) || c == u'$') return Number(value);
    if (c == u'(') {
      if (++depth_ > kMaxNesting) return false;
      ++pos_;
      if (!Sum(value)) return false;
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != u')') return false;
      ++pos_;
      --depth_;
      return true;
    }
    if (IsNameStart(c)) return Name(value);
    return false;
  }

  // A doubled quote inside the literal stands for one quote.
  bool Literal(ConstantValue& value) {
    ++pos_;
    value = {};
    for (;;) {
      if (pos_ >= text_.size()) return false;
      const char16_t c = text_[pos_++];
      if (c != u'"') {
        value.text.push_back(c);
      } else if (pos_ < text_.size() && text_[pos_] == u'"') {
        value.text.push_back(u'"');
        ++pos_;
      } else {
        return true;
      }
    }
  }

  bool Number(ConstantValue& value) {
    const size_t start = pos_;
    const bool hex = text_[pos_] == u'$';
    ++pos_;
    while (pos_ < text_.size()) {
      const char16_t c = text_[pos_];
      const bool exponentSign = !hex && (c == u'+' || c == u'-') && (text_[pos_ - 1] == u'E' || text_[pos_ - 1] == u'e') &&
                                pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]);
      if (!(IsHexDigit(c) || c == u'$' || c == u'.' || exponentSign)) break;
      ++pos_;
    }
    value = {};
    value.isText = false;
    return ConvertNumber(text_.substr(start, pos_ - start), value.number);
  }

  bool Name(ConstantValue& value) {
    const size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    const std::u16string name = AsciiUpper(text_.substr(start, pos_ - start));
    value = {};
    if (name == u"GET_WIN_DIR") {
      value.text = platform::WindowsFolder();
    } else if (name == u"GET_SYS_DIR") {
      value.text = platform::SystemFolder();
    } else if (name == u"GET_CUR_DIR") {
      value.text = platform::CurrentDirectory();
    } else if (name == u"GET_ORBA_DIR") {
      const std::u16string program = platform::ProgramPath();
      const size_t separator = program.find_last_of(u"\\/");
      value.text = separator == std::u16string::npos ? std::u16string() : program.substr(0, separator);
    } else if (name == u"GET_APPDATA_DIR") {
      value.text = platform::AppDataFolder();
    } else if (auto found = constants_.find(name); found != constants_.end()) {
      value.text = found->second;
    } else {
      return false;
    }
    return true;
  }

  std::u16string_view text_;
  const std::unordered_map<std::u16string, std::u16string>& constants_;
  size_t pos_ = 0;
  int depth_ = 0;
};

std::u16string ExpandEscapes(std::u16string_view text) {
  std::u16string out = ReplaceAll(text, u"<#_DBL>", u"\"", true);
  out = ReplaceAll(out, u"<#DBL>", u"\"", true);
  out = ReplaceAll(out, u"<#_CR>", u"\r\n", true);
  out = ReplaceAll(out, u"<#CR>", u"\r\n", true);
  out = ReplaceAll(out, u"<#_TAB>", u"\t", true);
  return ReplaceAll(out, u"<#TAB>", u"\t", true);
}

// ---------------------------------------------------------------------------
// Paths of included files.

// Every separator becomes the system's own: "/" turns into "\" on Windows
// (and "\" into "/" on POSIX, where the path rules build "/" paths).
std::u16string WithSystemSeparators(std::u16string path) {
  const char16_t separator = platform::PathSeparator();
  const char16_t other = separator == u'\\' ? u'/' : u'\\';
  for (char16_t& c : path)
    if (c == other) c = separator;
  return path;
}

// A CALL's file expression and its argument list: the last parenthesised
// group, when it ends the expression and follows an operand. Only the file
// part is a path (and, holding a quote, an expression); "SUB.OBX(1, "A")"
// passes its arguments on untouched.
std::pair<std::u16string, std::u16string> SplitArguments(std::u16string_view expression) {
  bool inString = false;
  int depth = 0;
  size_t groupStart = std::u16string_view::npos;
  size_t lastGroupStart = std::u16string_view::npos;
  size_t lastGroupEnd = std::u16string_view::npos;
  for (size_t i = 0; i < expression.size(); ++i) {
    const char16_t c = expression[i];
    if (c == u'"') inString = !inString;
    if (inString) continue;
    if (c == u'(') {
      if (depth++ == 0) groupStart = i;
    } else if (c == u')' && depth > 0 && --depth == 0) {
      lastGroupStart = groupStart;
      lastGroupEnd = i;
    }
  }
  const std::pair<std::u16string, std::u16string> whole{std::u16string(expression), {}};
  if (inString || depth != 0 || lastGroupStart == std::u16string_view::npos || lastGroupEnd + 1 != expression.size())
    return whole;
  const std::u16string_view file = TrimBlanksView(expression.substr(0, lastGroupStart));
  if (file.empty() || file.back() == u'+' || file.back() == u'(') return whole;
  return {std::u16string(file), std::u16string(expression.substr(lastGroupStart))};
}

// The key under which a file is included once: folder plus file name cut
// at the first "(", "," or ";", trimmed, upper-cased.
std::u16string FileKey(std::u16string_view path) {
  const size_t separator = path.find_last_of(u"\\/");
  const size_t fileStart = separator == std::u16string_view::npos ? 0 : separator + 1;
  const std::u16string_view file = path.substr(fileStart);
  std::u16string key(path.substr(0, fileStart));
  key += file.substr(0, file.find_first_of(u"(,;"));
  return AsciiUpper(TrimBlanksView(key));
}

std::u16string FolderOf(std::u16string_view path) {
  const size_t separator = path.find_last_of(u"\\/");
  return std::u16string(separator == std::u16string_view::npos ? std::u16string_view() : path.substr(0, separator));
}

std::u16string FileNameOf(std::u16string_view path) {
  const size_t separator = path.find_last_of(u"\\/");
  return std::u16string(separator == std::u16string_view::npos ? path : path.substr(separator + 1));
}

bool IsDefinitionWord(std::u16string_view word) {
  return word == u"FUNCTION" || word == u"PROCEDURE" || word == u"MODULE" || word == u"CLASS";
}

// ---------------------------------------------------------------------------
// The assembly.

// Where a line of the program text came from: a file's own line, or one
// that the assembler inserted (a file's header, with the file's index, or
// the FEND that closes its top-level code).
constexpr int kOwnLine = -1;
constexpr int kClosingFend = -2;

class Assembler {
 public:
  Assembler(bool preferUnsavedCopies, LoaderHost& host) : preferCopies_(preferUnsavedCopies), host_(host) {}

  AssembledProgram Run(std::u16string_view mainPath);

 private:
  bool Load(const std::u16string& path, std::vector<std::u16string>& lines);
  bool Wrap(std::vector<std::u16string> fileLines, const std::u16string& procedureName, int fileIndex);
  void AddNavigationItem(std::u16string_view ownText, std::u16string_view rawLine, int fileIndex);
  bool Walk();
  bool ProcessLine(size_t index);
  bool IncludeCall(size_t index, size_t callAt);
  void Fail(const std::u16string& message);

  const bool preferCopies_;
  LoaderHost& host_;
  AssembledProgram out_;
  std::vector<int> origins_;  // parallel to out_.lines
  std::unordered_set<std::u16string> included_;
  std::u16string mainKey_;
  std::u16string baseFolder_;  // folder of the file whose lines are being walked
  LineNormalizer normalizer_;
  TReadObxFile reader_;
  size_t lastContinuedLine_ = 0;
};

AssembledProgram Assembler::Run(std::u16string_view mainPath) {
  try {
    const std::u16string main(mainPath);
    std::u16string readPath = main;
    if (preferCopies_ && platform::FileExists(main + u"$$$")) readPath = main + u"$$$";
    if (!platform::FileExists(readPath)) {
      Fail(u"FILE not found :" + main);
      return std::move(out_);
    }
    std::vector<std::u16string> lines;
    if (!Load(main, lines)) return std::move(out_);
    out_.files.push_back({main, platform::FileModifiedTime(main)});
    mainKey_ = AsciiUpper(WithSystemSeparators(ResolvePath(main)));
    if (!Wrap(std::move(lines), u"__MAIN__", 0)) return std::move(out_);
    Walk();
  } catch (const std::exception& e) {
    Fail(u"creUscrptFil:" + U16(e.what()));
  }
  return std::move(out_);
}

// Reads a script file (or its "$$$" copy) and refuses an encrypted one. A
// file that cannot be read gives no lines.
bool Assembler::Load(const std::u16string& path, std::vector<std::u16string>& lines) {
  std::u16string readPath = path;
  if (preferCopies_ && platform::FileExists(path + u"$$$")) readPath = path + u"$$$";
  int encoding = 0;
  lines.clear();
  if (ReadTextFile(readPath, lines, encoding)) lines.clear();
  if (!lines.empty()) {
    const std::u16string_view first = TrimBlanksView(lines.front());
    if (first.size() == 5 && first.starts_with(u"OBX0")) {
      Fail(Msg(u"暗号化されたものはデバックできません", u"It is encrypted file"));
      return false;
    }
  }
  return true;
}

// Appends a file as the procedure `procedureName`: its top-level lines,
// then a FEND before its first definition (or at its end), then the rest.
bool Assembler::Wrap(std::vector<std::u16string> fileLines, const std::u16string& procedureName, int fileIndex) {
  const std::u16string fileName = FileNameOf(out_.files[fileIndex].path);
  if (AsciiUpper(fileName).find(u"_$$$_.OBX") == std::u16string::npos)
    out_.navigation.push_back({fileName, u"_ORBA_FILE_HEADER_PROCEDURE_", fileIndex});

  LineNormalizer scan;  // its own states: the walk's must not be disturbed
  size_t fendAt = fileLines.size() + 1;  // none yet
  size_t continuationStart = 0;
  for (size_t k = 0; k < fileLines.size(); ++k) {
    const bool continued = scan.ContinuationPending();
    const std::u16string normalized = scan.Normalize(fileLines[k], false);
    if (scan.LastWasTextblockContent()) continue;
    if (!continued && scan.ContinuationPending()) continuationStart = k;

    const std::u16string own = ConvertBlanks(fileLines[k]);
    const std::u16string ownWord = FirstWordOfLine(own);
    if (ownWord == u"FUNCTION" || ownWord == u"PROCEDURE") AddNavigationItem(own, fileLines[k], fileIndex);

    if (fendAt <= fileLines.size()) continue;
    const std::u16string word = FirstWordOfLine(normalized);
    if (word == u"FEND") {
      Fail(Msg(u"FEND文の位置がおかしい", u"Position of the FEND sentence is strange"));
      return false;
    }
    // A header continued from earlier lines: the FEND goes before all of them.
    if (IsDefinitionWord(word)) fendAt = continued && !IsDefinitionWord(ownWord) ? continuationStart : k;
  }

  out_.lines.push_back(u"PROCEDURE " + procedureName + u"()");
  origins_.push_back(fileIndex);
  for (size_t k = 0; k <= fileLines.size(); ++k) {
    if (k == fendAt || (k == fileLines.size() && fendAt > fileLines.size())) {
      out_.lines.push_back(u"FEND");
      origins_.push_back(kClosingFend);
    }
    if (k == fileLines.size()) break;
    out_.lines.push_back(std::move(fileLines[k]));
    origins_.push_back(kOwnLine);
  }
  return true;
}

// " <name>" for a FUNCTION or PROCEDURE line: the text after the keyword
// and before "(", without any folder part.
void Assembler::AddNavigationItem(std::u16string_view ownText, std::u16string_view rawLine, int fileIndex) {
  const size_t keywordEnd = std::min(ownText.find(u' '), ownText.size());
  std::u16string_view name = ownText.substr(keywordEnd);
  name = name.substr(0, name.find(u'('));
  if (const size_t separator = name.rfind(u'\\'); separator != std::u16string_view::npos)
    name = name.substr(separator + 1);
  out_.navigation.push_back({u" " + TrimBlanks(name), TrimBlanks(rawLine), fileIndex});
}

// Normalises every line in place, from the first to the (growing) last:
// included files are appended as their CALLs are met, so nested CALLs are
// handled by the same walk.
bool Assembler::Walk() {
  for (size_t i = 0;; ++i) {
    // A continuation cannot run on into the next file: the text collected
    // so far is the statement, on the last line that went into it.
    if (normalizer_.ContinuationPending() && (i >= out_.lines.size() || origins_[i] != kOwnLine)) {
      out_.lines[lastContinuedLine_] = normalizer_.FlushContinuation(true);
      if (!ProcessLine(lastContinuedLine_)) return false;
    }
    if (i >= out_.lines.size()) return true;

    const int origin = origins_[i];
    if (origin >= 0 && !normalizer_.InTextblock()) {
      // A file header is written in its final form already; normalising
      // it would turn ideographic spaces of the path into spaces.
      baseFolder_ = FolderOf(out_.files[origin].path);
      continue;
    }
    std::u16string normalized = normalizer_.Normalize(out_.lines[i], true);
    if (normalizer_.LastWasTextblockContent()) continue;
    out_.lines[i] = std::move(normalized);
    if (normalizer_.LastLineContinued()) lastContinuedLine_ = i;
    if (origin == kOwnLine && !ProcessLine(i)) return false;
  }
}

bool Assembler::ProcessLine(size_t index) {
  const std::u16string& line = out_.lines[index];
  if (line.starts_with(u"CONST ")) reader_.AddConstantLine(line);
  const int call = PosOutside(u"CALL ", line);
  if (call == 0) return true;
  if (call > 1 && line[call - 2] != u' ' && line[call - 2] != u';') return true;
  return IncludeCall(index, static_cast<size_t>(call - 1));
}

// Rewrites a CALL line to name the included file's procedure and, the first
// time a file is named, appends the file.
bool Assembler::IncludeCall(size_t index, size_t callAt) {
  const std::u16string line = out_.lines[index];
  std::u16string rest = TrimBlanks(std::u16string_view(line).substr(callAt + 5));
  char16_t separator = 0;
  const std::u16string expression = TrimBlanks(SplitOff(rest, u";", {}, separator));
  auto [file, arguments] = SplitArguments(expression);
  if (file.find(u'"') != std::u16string::npos) {
    const TReadObxFile::Result value = reader_.Evaluate(file);
    if (value.failed) {
      Fail(u"Syntax Error: CALL " + expression);
      return false;
    }
    file = AsciiUpper(value.text);
  }
  const std::u16string path = WithSystemSeparators(ResolveIncludePath(file, baseFolder_));
  const std::u16string key = FileKey(path);

  // The main file is never included a second time: a CALL of it runs the
  // main procedure (two copies would give it two editor tabs).
  const std::u16string callee = key == mainKey_ ? std::u16string(u"__MAIN__") : IncludeName(path);
  std::u16string rewritten = line.substr(0, callAt) + u"CALL " + callee + arguments;
  if (separator == u';') rewritten += u";" + rest;
  out_.lines[index] = std::move(rewritten);

  if (key == mainKey_ || !included_.insert(key).second) return true;

  std::vector<std::u16string> fileLines;
  if (!platform::FileExists(key) && !host_.EditorHoldsFile(key)) {
    const std::u16string notFound = u"FILE not found :" + key;
    if (!host_.AskCreateMissingFile(key, notFound + u"\r" + Msg(u"新規に作成しますか？", u"Does it create newly ?"),
                                    u"ORBA Debugger")) {
      out_.failed = true;
      out_.message = notFound;
      return false;
    }
    out_.newlyAccepted = true;
  } else if (!Load(key, fileLines)) {
    return false;
  }
  const int fileIndex = static_cast<int>(out_.files.size());
  out_.files.push_back({key, platform::FileModifiedTime(key)});
  return Wrap(std::move(fileLines), IncludeName(key), fileIndex);
}

void Assembler::Fail(const std::u16string& message) {
  out_.failed = true;
  out_.message = message;
  host_.ShowNotice(message);
}

}  // namespace

void LoaderHost::ShowNotice(const std::u16string& text) { platform::WriteStderr(Utf16ToUtf8(text) + "\n"); }

bool LoaderHost::AskCreateMissingFile(const std::u16string& path, const std::u16string&, const std::u16string&) {
  ShowNotice(u"FILE not found :" + path);
  return false;
}

bool LoaderHost::EditorHoldsFile(const std::u16string&) { return false; }

void TReadObxFile::AddConstantLine(std::u16string_view line) {
  std::u16string_view rest = line.substr(std::min<size_t>(line.size(), 6));  // after "CONST "
  const size_t equals = rest.find(u'=');
  if (equals == std::u16string_view::npos) return;
  const std::u16string name = AsciiUpper(TrimBlanksView(rest.substr(0, equals)));
  if (name.empty() || constants_.contains(name)) return;
  constants_.emplace(name, Evaluate(TrimBlanksView(rest.substr(equals + 1))).text);
}

TReadObxFile::Result TReadObxFile::Evaluate(std::u16string_view expression) const {
  ConstantValue value;
  if (!ConstantExpression(expression, constants_).Evaluate(value)) return {std::u16string(expression), true};
  return {ExpandEscapes(value.AsText()), false};
}

std::u16string IncludeName(std::u16string_view path) {
  std::u16string name(path);
  const size_t separator = name.find_last_of(u"\\/");
  if (separator == std::u16string::npos) return name;
  constexpr std::u16string_view kPlain = u"!,+=()";
  constexpr std::u16string_view kFullWidth = u"！，＋＝（）";
  for (size_t i = 0; i < separator; ++i)
    if (const size_t k = kPlain.find(name[i]); k != std::u16string_view::npos) name[i] = kFullWidth[k];
  return name;
}

AssembledProgram AssembleProgram(std::u16string_view mainPath, bool preferUnsavedCopies, LoaderHost& host) {
  return Assembler(preferUnsavedCopies, host).Run(mainPath);
}

}  // namespace orba::lang
