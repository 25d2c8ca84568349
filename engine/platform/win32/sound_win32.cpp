// Sound through the system: Beep and MessageBeep, the sound scheme in the
// current user's registry, and files played by the media control interface
// (one MCI device per player, opened by the file's type).
#include "engine/platform/sound.h"

#include <windows.h>
#include <mmsystem.h>

namespace orba::platform {
namespace {

// Reinterprets char16_t text as wchar_t, since both are 16-bit UTF-16 units on Windows; the
// pointer is valid only while text lives.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Lists the names of the direct subkeys. A name that does not fit the 256-unit buffer gives an
// error status and is skipped, and the loop goes on to the next index.
std::vector<std::u16string> SubKeys(HKEY key) {
  std::vector<std::u16string> names;
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    DWORD length = 256;
    const LONG status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_SUCCESS) names.emplace_back(reinterpret_cast<const char16_t*>(name), length);
  }
  return names;
}

// The default value of `path` under `key` (a REG_EXPAND_SZ expanded), or "".
std::u16string DefaultValue(HKEY key, const std::u16string& path) {
  DWORD type = 0, bytes = 0;
  const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  // This first call only measures; fewer than two bytes means no character, which is returned as
  // "".
  if (RegGetValueW(key, Wide(path), nullptr, flags, &type, nullptr, &bytes) != ERROR_SUCCESS || bytes < 2) return {};
  std::u16string value(bytes / 2, u'\0');
  if (RegGetValueW(key, Wide(path), nullptr, flags, &type, value.data(), &bytes) != ERROR_SUCCESS) return {};
  // Stored strings may or may not end in nulls, so the size is taken from the bytes returned and
  // trailing nulls are stripped.
  value.resize(bytes / 2);
  while (!value.empty() && value.back() == u'\0') value.pop_back();
  if (type != REG_EXPAND_SZ) return value;
  // RRF_NOEXPAND keeps %VARIABLES% unexpanded, so they are expanded here; if expansion fails, the
  // unexpanded value is returned.
  const DWORD length = ExpandEnvironmentStringsW(Wide(value), nullptr, 0);
  if (length == 0) return value;
  std::u16string expanded(length, u'\0');
  ExpandEnvironmentStringsW(Wide(value), reinterpret_cast<wchar_t*>(expanded.data()), length);
  while (!expanded.empty() && expanded.back() == u'\0') expanded.pop_back();
  return expanded;
}

// Plays one file through an MCI device; id_ 0 means no device is open, which Play, Stopped and
// Close check.
class MciPlayer final : public SoundPlayer {
 public:
  ~MciPlayer() override { Close(); }

  bool Open(std::u16string_view file, int device) override {
    // Opening first closes any earlier device, so one player holds at most one device.
    Close();
    const std::u16string name(file);
    MCI_OPEN_PARMSW open{};
    open.lpstrElementName = Wide(name);
    if (mciSendCommandW(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open)) != 0) return false;
    id_ = open.wDeviceID;
    // A device of 0 or less keeps the default output; if choosing the output fails, the device is
    // closed and failure is reported.
    if (device > 0) {
      MCI_WAVE_SET_PARMS set{};
      set.wOutput = static_cast<UINT>(device);
      if (mciSendCommandW(id_, MCI_SET, MCI_WAVE_OUTPUT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&set)) != 0) {
        Close();
        return false;
      }
    }
    return true;
  }

  bool Play() override {
    if (id_ == 0) return false;
    MCI_PLAY_PARMS play{};
    // Sent without MCI_WAIT, so it returns once playback starts; Stopped reports when it is done.
    return mciSendCommandW(id_, MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&play)) == 0;
  }

  bool Stopped() override {
    if (id_ == 0) return true;
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    // A failed status query counts as stopped, so a loop polling Stopped cannot hang on a broken
    // device.
    if (mciSendCommandW(id_, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&status)) != 0)
      return true;
    return status.dwReturn != MCI_MODE_PLAY && status.dwReturn != MCI_MODE_SEEK;
  }

  void Close() override {
    if (id_ == 0) return;
    mciSendCommandW(id_, MCI_CLOSE, MCI_WAIT, 0);
    id_ = 0;
  }

 private:
  MCIDEVICEID id_ = 0;
};

}  // namespace

void Beep(int frequency, int milliseconds) { ::Beep(static_cast<DWORD>(frequency), static_cast<DWORD>(milliseconds)); }

void DefaultMessageBeep() { MessageBeep(MB_OK); }

std::vector<SchemeSound> ReadSchemeSounds() {
  std::vector<SchemeSound> sounds;
  HKEY apps = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"AppEvents\\Schemes\\Apps", 0, KEY_READ, &apps) != ERROR_SUCCESS) return sounds;
  for (const std::u16string& application : SubKeys(apps)) {
    HKEY appKey = nullptr;
    if (RegOpenKeyExW(apps, Wide(application), 0, KEY_READ, &appKey) != ERROR_SUCCESS) continue;
    for (const std::u16string& event : SubKeys(appKey))
      sounds.push_back({application, event, DefaultValue(appKey, event + u"\\.Current")});
    RegCloseKey(appKey);
  }
  RegCloseKey(apps);
  return sounds;
}

std::unique_ptr<SoundPlayer> NewSoundPlayer() { return std::make_unique<MciPlayer>(); }

}  // namespace orba::platform
