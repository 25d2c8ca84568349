// The run log: every PRINT line and every error shown, kept in a buffer of
// at most a maximum number of lines and written to the log file as UTF-8
// when flushed (once a minute and at the end of every run).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orba::lang {

class RunLog {
 public:
  // Log modes (OPTION LOGFILE): the lowest two bits choose the line form;
  // the bit of value 4 starts from an empty buffer.
  static constexpr int kStampMinutes = 0;  // "yy/mm/dd hh:nn  text"
  static constexpr int kOff = 1;           // nothing is logged
  static constexpr int kPlain = 2;         // "text"
  static constexpr int kStampSeconds = 3;  // "yy/mm/dd hh:nn:ss  text"
  static constexpr int kFreshBuffer = 4;

  static constexpr int kDefaultMaxLines = 2000;
  static constexpr int kLimitMaxLines = 100000;
  static constexpr size_t kMaxTextLength = 64000;

  void SetPath(std::u16string path);
  const std::u16string& Path() const { return path_; }
  void SetMode(int mode) { mode_ = mode; }
  int Mode() const { return mode_; }
  // The "LogLines" setting: its text up to the first ", "; 2000 when
  // missing or not above 0, at most 100000.
  static int MaxLinesFromSetting(std::u16string_view setting);
  void SetMaxLines(int lines) { maxLines_ = lines; }
  int MaxLines() const { return maxLines_; }

  void ClearBuffer();
  void Write(std::u16string_view text);
  // Writes the buffer when it changed; errors are ignored.
  void Flush();
  // Flushes when the clock's minute differs from that of the last flush.
  void FlushIfMinutePassed();

  std::vector<std::u16string> BufferForTest() const;

 private:
  std::u16string Stamp(bool withSeconds) const;

  mutable std::mutex mutex_;
  std::u16string path_;
  int mode_ = kStampMinutes;
  int maxLines_ = kDefaultMaxLines;
  std::vector<std::u16string> buffer_;
  bool changed_ = false;
  int64_t lastFlushMinute_ = -1;
};

}  // namespace orba::lang
