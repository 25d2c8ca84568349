// Text files in the five encodings the system knows (scripts, settings files
// and the files scripts open all share them), with encoding detection on
// reading and retries on both sides.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/platform.h"

namespace orba {

// Encoding codes, shared with the script file functions.
// Reading reports 4, 16, 32 or 64. Writing:
inline constexpr int kEncodingAnsi = 4;       // ANSI when every line survives the code page, else UTF-8
inline constexpr int kEncodingAnsiForced = 8;  // ANSI code page, whatever is lost
inline constexpr int kEncodingUtf8 = 16;       // UTF-8 without mark
inline constexpr int kEncodingUtf8Bom = 32;    // EF BB BF, then UTF-8
inline constexpr int kEncodingUtf16Le = 64;    // FF FE, then UTF-16LE

using TextLines = std::vector<std::u16string>;

// A text cut into lines at CR LF, CR or LF; a final line break makes no
// empty last line.
TextLines SplitTextLines(std::u16string_view text);
// The lines joined by CR LF; the last line gets one too unless
// `noFinalLineBreak`.
std::u16string JoinTextLines(const TextLines& lines, bool noFinalLineBreak);

// Reads `path` into `lines` (split at CR LF, CR or LF; a final line break
// makes no empty last line) and sets `encoding` to the detected code.
// Returns true when the file could not be read (then `lines` is empty and
// `error`, when given, says why). A missing file fails at once; any other
// failure is tried three times, with 100 ms and 100 message rounds between.
bool ReadTextFile(std::u16string_view path, TextLines& lines, int& encoding,
                  platform::FileError* error = nullptr);

// The decoding step alone, for bytes already in memory (a file's contents).
TextLines DecodeText(std::string_view bytes, int& encoding);
// The encoding step alone: the bytes WriteTextFile would write.
std::string EncodeText(const TextLines& lines, int encoding, bool noFinalLineBreak = false);

// A stream the caller holds open (a script's exclusively opened file). When
// given, WriteTextFile writes through it instead of replacing the file, and
// closes it after a successful write.
class HeldFile {
 public:
  virtual ~HeldFile() = default;
  // Empties the stream and writes `bytes`; false on failure.
  virtual bool Rewrite(std::string_view bytes) = 0;
  // Closes and releases the stream.
  virtual void Close() = 0;
};

// Writes `lines` in `encoding` (an unknown code counts as 4), each line
// followed by CR LF unless `noFinalLineBreak` leaves off the last one.
// Without a held file the new contents go to a temporary file beside the
// target, which then replaces it, so a failed write leaves the old file as
// it was. With `exclusive` nobody else can open the file while it is
// written. Three attempts, 100 ms and 100 message rounds apart; after a
// success 10 message rounds. Returns true when every attempt failed.
bool WriteTextFile(std::u16string_view path, const TextLines& lines, int encoding, bool exclusive = false,
                   bool noFinalLineBreak = false, HeldFile* heldFile = nullptr,
                   platform::FileError* error = nullptr);

}  // namespace orba
