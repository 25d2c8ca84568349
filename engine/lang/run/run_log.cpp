#include "engine/lang/run/run_log.h"

#include <ctime>

#include "engine/common/string_helpers.h"
#include "engine/common/text_file.h"

namespace orba::lang {
namespace {

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &now);
#else
  localtime_r(&now, &parts);
#endif
  return parts;
}

void AppendTwoDigits(std::u16string& out, int value) {
  out.push_back(static_cast<char16_t>(u'0' + (value / 10) % 10));
  out.push_back(static_cast<char16_t>(u'0' + value % 10));
}

}  // namespace

void RunLog::SetPath(std::u16string path) {
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
}

int RunLog::MaxLinesFromSetting(std::u16string_view setting) {
  const size_t cut = setting.find(u", ");
  const std::u16string_view number = TrimBlanksView(setting.substr(0, cut));
  long long value = 0;
  if (number.empty() || number.size() > 12) return kDefaultMaxLines;
  for (char16_t c : number) {
    if (c < u'0' || c > u'9') return kDefaultMaxLines;
    value = value * 10 + (c - u'0');
  }
  if (value <= 0) return kDefaultMaxLines;
  return value > kLimitMaxLines ? kLimitMaxLines : static_cast<int>(value);
}

void RunLog::ClearBuffer() {
  std::lock_guard lock(mutex_);
  buffer_.clear();
  changed_ = false;
}

std::u16string RunLog::Stamp(bool withSeconds) const {
  const std::tm t = LocalNow();
  std::u16string s;
  AppendTwoDigits(s, t.tm_year % 100);
  s += u'/';
  AppendTwoDigits(s, t.tm_mon + 1);
  s += u'/';
  AppendTwoDigits(s, t.tm_mday);
  s += u' ';
  AppendTwoDigits(s, t.tm_hour);
  s += u':';
  AppendTwoDigits(s, t.tm_min);
  if (withSeconds) {
    s += u':';
    AppendTwoDigits(s, t.tm_sec);
  }
  s += u"  ";
  return s;
}

void RunLog::Write(std::u16string_view text) {
  // The kept log is read without the lock: reading may wait and process
  // messages, and a handler run from there may write to the log itself.
  std::u16string pathToLoad;
  {
    std::lock_guard lock(mutex_);
    if ((mode_ & 3) == kOff) return;
    if (buffer_.empty() && !(mode_ & kFreshBuffer)) pathToLoad = path_;
  }
  TextLines existing;
  if (!pathToLoad.empty()) {
    int encoding = 0;
    if (ReadTextFile(pathToLoad, existing, encoding)) existing.clear();
  }
  std::lock_guard lock(mutex_);
  const int form = mode_ & 3;
  if (form == kOff) return;
  if (buffer_.empty() && !existing.empty()) buffer_ = std::move(existing);
  std::u16string line;
  if (form == kStampMinutes) line = Stamp(false);
  if (form == kStampSeconds) line = Stamp(true);
  if (text.size() > kMaxTextLength) {
    line.append(text.substr(0, kMaxTextLength));
    line += u"...";
  } else {
    line.append(text);
  }
  const size_t limit = maxLines_ > 0 ? static_cast<size_t>(maxLines_) : 1;
  if (buffer_.size() >= limit) buffer_.erase(buffer_.begin(), buffer_.begin() + (buffer_.size() - limit + 1));
  buffer_.push_back(std::move(line));
  changed_ = true;
}

void RunLog::Flush() {
  // The file is written from a copy, outside the lock: writing may wait and
  // process messages, and a handler run from there (the restart message, a
  // hot key's PRINT) uses the log too.
  TextLines lines;
  std::u16string path;
  {
    std::lock_guard lock(mutex_);
    lastFlushMinute_ = LocalNow().tm_min;
    if (!changed_ || path_.empty()) return;
    lines = buffer_;
    path = path_;
    changed_ = false;
  }
  if (WriteTextFile(path, lines, kEncodingUtf8)) {
    std::lock_guard lock(mutex_);
    changed_ = true;  // tried again at the next flush
  }
}

void RunLog::FlushIfMinutePassed() {
  int64_t last;
  {
    std::lock_guard lock(mutex_);
    last = lastFlushMinute_;
  }
  if (LocalNow().tm_min != last) Flush();
}

std::vector<std::u16string> RunLog::BufferForTest() const {
  std::lock_guard lock(mutex_);
  return buffer_;
}

}  // namespace orba::lang
