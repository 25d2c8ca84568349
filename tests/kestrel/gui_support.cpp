/*
 * Provides the helpers the Kestrel window tests share. It hosts one editor in a top-level frame,
 * sends real keyboard and mouse input through the system queue, and reads the editor's text,
 * colours and marks back through window messages. It can also drive a dialog from a helper thread
 * while the test thread sits in a modal loop, capture the screen into PNG files or pixel arrays,
 * and manage temporary folders and files. Almost every step ends by pumping this thread's messages
 * through PumpUntil, so that windows created or fed on this thread get to handle what was sent
 * before the test looks at them.
 */
#include "tests/kestrel/gui_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "kestrel/view/editor_messages.h"

namespace orba::kestrel::testing {
namespace {

// The cast works because char16_t and wchar_t are both 16-bit UTF-16 units on Windows.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    // Child id 1 is the editor created in the EditorHost constructor, so the editor always fills
    // the frame's client area, whose new width and height WM_SIZE packs into lParam.
    if (HWND edit = GetDlgItem(window, 1)) MoveWindow(edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

INPUT KeyInput(WORD key, bool up, WORD scan = 0, DWORD flags = 0) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = scan;
  // With KEYEVENTF_UNICODE in flags the key code stays 0 and wScan carries the character itself,
  // which is how TypeText sends characters that have no plain key.
  input.ki.dwFlags = flags | (up ? KEYEVENTF_KEYUP : 0);
  return input;
}

void Send(std::vector<INPUT> inputs) {
  // The input is injected in one call, so no real input can land between the events of one batch.
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  // Let the input reach the queue and the window handle it.
  PumpUntil([] { return false; }, 30);
}

}  // namespace

// Input posted by SendInput only reaches this thread's windows while their messages are
// dispatched. This loop drains the whole queue, then tests `done`, then waits at most 5 ms for new
// messages. `done` is checked at least once even with a zero timeout. A condition that never
// holds, as Send and the destructor pass, just runs the windows for the given time.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

EditorHost::EditorHost(const EditorSettings& settings, int width, int height) : settings_(settings) {
  // The class is registered once per process, because a second RegisterClassExW with the same name
  // would fail.
  static bool registered = [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = HostProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.lpszClassName = L"KestrelTestHost";
    return RegisterClassExW(&cls) != 0;
  }();
  (void)registered;
  // The frame must exist before the editor, which is created as its child and sized to its client
  // rect.
  frame_ = CreateWindowExW(0, L"KestrelTestHost", L"Kestrel editor test", WS_OVERLAPPEDWINDOW, 40, 40, width, height,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  RECT client;
  GetClientRect(frame_, &client);
  // The editor gets the host's own settings_ member rather than the caller's copy, so changes made
  // through Settings() are the ones it sees.
  editor_ = TFMyEdit::Create(frame_, client, 1, settings_, classifier_);
  ShowWindow(frame_, SW_SHOW);
  UpdateWindow(frame_);
  Activate();
}

EditorHost::~EditorHost() {
  DestroyWindow(frame_);
  // Pumping after DestroyWindow lets the destroy messages and any posted clean-up run before the
  // next test creates its windows.
  PumpUntil([] { return false; }, 20);
}

void EditorHost::Activate() {
  SetForegroundWindow(frame_);
  SetActiveWindow(frame_);
  SetFocus(editor_->Window());
  // Focus and foreground can settle only after messages run, so this waits up to 3 seconds for
  // both. The result is not checked, and the redraw then paints synchronously either way.
  PumpUntil([this] { return GetForegroundWindow() == frame_ && GetFocus() == editor_->Window(); }, 3000);
  RedrawWindow(frame_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
}

// Modifiers go down before the key and come up in reverse order. For example, Ctrl+Shift+S sends
// Ctrl down, Shift down, S down, S up, Shift up, Ctrl up.
void PressKey(WORD key, bool ctrl, bool shift) {
  std::vector<INPUT> inputs;
  if (ctrl) inputs.push_back(KeyInput(VK_CONTROL, false));
  if (shift) inputs.push_back(KeyInput(VK_SHIFT, false));
  inputs.push_back(KeyInput(key, false));
  inputs.push_back(KeyInput(key, true));
  if (shift) inputs.push_back(KeyInput(VK_SHIFT, true));
  if (ctrl) inputs.push_back(KeyInput(VK_CONTROL, true));
  Send(inputs);
}

void TypeText(std::u16string_view text) {
  std::vector<INPUT> inputs;
  for (char16_t c : text) {
    if (c == u'\n') {
      inputs.push_back(KeyInput(VK_RETURN, false));
      inputs.push_back(KeyInput(VK_RETURN, true));
      continue;
    }
    // Letters, digits and blanks as the keys a user presses; anything else
    // as the character itself.
    SHORT vk = (c < 0x80) ? VkKeyScanW(static_cast<wchar_t>(c)) : -1;
    // For example, 'A' yields the A key with bit 0 of the high byte set, so it is sent with Shift.
    // Punctuation such as '!' or any non-ASCII character takes the Unicode branch whatever the
    // layout says.
    if (vk != -1 && (c == u' ' || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))) {
      bool shift = (vk >> 8) & 1;
      if (shift) inputs.push_back(KeyInput(VK_SHIFT, false));
      inputs.push_back(KeyInput(LOBYTE(vk), false));
      inputs.push_back(KeyInput(LOBYTE(vk), true));
      if (shift) inputs.push_back(KeyInput(VK_SHIFT, true));
    } else {
      inputs.push_back(KeyInput(0, false, c, KEYEVENTF_UNICODE));
      inputs.push_back(KeyInput(0, true, c, KEYEVENTF_UNICODE));
    }
  }
  Send(inputs);
}

namespace {

// Absolute mouse coordinates run from 0 to 65535 across the primary screen. For example, client
// point 959 on a 1920-wide screen (after ClientToScreen) gives 959*65535/1919 = 32750.
INPUT MouseInput(HWND window, int x, int y, DWORD flags) {
  POINT at{x, y};
  ClientToScreen(window, &at);
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = static_cast<LONG>((at.x * 65535.0) / (width - 1));
  input.mi.dy = static_cast<LONG>((at.y * 65535.0) / (height - 1));
  input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return input;
}

}  // namespace

void ClickAt(HWND window, int x, int y, bool right) {
  // The plain move first puts the pointer on the spot, so the button events are seen at that
  // position.
  Send({MouseInput(window, x, y, 0), MouseInput(window, x, y, right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN),
        MouseInput(window, x, y, right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP)});
}

// Both clicks go out in one batch at the same point, so they fall within the double-click time and
// distance.
void DoubleClickAt(HWND window, int x, int y) {
  Send({MouseInput(window, x, y, 0), MouseInput(window, x, y, MOUSEEVENTF_LEFTDOWN),
        MouseInput(window, x, y, MOUSEEVENTF_LEFTUP), MouseInput(window, x, y, MOUSEEVENTF_LEFTDOWN),
        MouseInput(window, x, y, MOUSEEVENTF_LEFTUP)});
}

// Three separate sends, each followed by pumping, let the window see the button held down, then a
// move to the midpoint, then the release at the target, as a drag that it can recognise.
void DragMouse(HWND window, int fromX, int fromY, int toX, int toY) {
  Send({MouseInput(window, fromX, fromY, 0), MouseInput(window, fromX, fromY, MOUSEEVENTF_LEFTDOWN)});
  Send({MouseInput(window, (fromX + toX) / 2, (fromY + toY) / 2, 0)});
  Send({MouseInput(window, toX, toY, 0), MouseInput(window, toX, toY, MOUSEEVENTF_LEFTUP)});
}

std::u16string WindowText(HWND edit) {
  int length = static_cast<int>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
  // One extra unit leaves room for the terminator WM_GETTEXT writes. The string is then cut to the
  // count actually copied.
  std::u16string text(length + 1, u'\0');
  int copied = static_cast<int>(SendMessageW(edit, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
  text.resize(copied);
  return text;
}

std::u16string LineColours(HWND edit, int line) {
  // The first WORD of the buffer carries its capacity, 511 units, one less than its size. The
  // reply is the number of units written, which becomes the string's length.
  wchar_t buffer[512] = {};
  *reinterpret_cast<WORD*>(buffer) = 511;
  LRESULT n = SendMessageW(edit, kMsgGetLineColours, line, reinterpret_cast<LPARAM>(buffer));
  return std::u16string(reinterpret_cast<char16_t*>(buffer), n);
}

// Any nonzero reply counts as a mark on that zero-or-more line index.
bool LineMarked(HWND edit, int line) { return SendMessageW(edit, kMsgGetBreakpoint, line, 0) != 0; }

// Polls every 20 ms until the timeout. Each pass enumerates the top-level windows, keeps only
// visible ones of this process, and compares caption and then class exactly and case-sensitively.
// An empty `cls` matches any class.
HWND FindOwnWindow(std::u16string_view caption, std::u16string_view cls, int timeoutMs) {
  struct Search {
    std::u16string caption, cls;
    HWND found = nullptr;
  } search{std::u16string(caption), std::u16string(cls)};
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!search.found && std::chrono::steady_clock::now() < end) {
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
          auto* s = reinterpret_cast<Search*>(param);
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
          // Titles and class names longer than 255 units are cut here, so they can only match a
          // caption cut the same way.
          wchar_t title[256] = {}, name[256] = {};
          GetWindowTextW(window, title, 256);
          GetClassNameW(window, name, 256);
          if (std::u16string(reinterpret_cast<char16_t*>(title)) != s->caption) return TRUE;
          if (!s->cls.empty() && std::u16string(reinterpret_cast<char16_t*>(name)) != s->cls) return TRUE;
          s->found = window;
          // Returning FALSE ends the enumeration at the first match.
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(20);
  }
  return search.found;
}

// The thread gets its own copies of caption, action and class, because the arguments are gone once
// the constructor returns. The action runs on that thread while the test's thread is blocked in
// the dialog's modal loop.
DialogDriver::DialogDriver(std::u16string caption, std::function<void(HWND)> action, std::u16string cls) {
  thread_ = std::thread([this, caption, action, cls] {
    // A fixed 10-second search. If nothing appears, the action never runs and found_ stays false.
    HWND dialog = FindOwnWindow(caption, cls, 10000);
    found_ = dialog != nullptr;
    if (!dialog) return;
    // Painted before anything looks at it.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    action(dialog);
  });
}

DialogDriver::~DialogDriver() {
  // Joining here means the driver cannot be destroyed while the action still runs. Leaving the
  // destructor's scope waits for the action to finish.
  if (thread_.joinable()) thread_.join();
}

// --- Screenshots -----------------------------------------------------------

namespace {

// Mirrors the layout of the flat GDI+ startup structure, so GdiplusStartup can be called without
// the GDI+ headers.
struct GdiplusStartupInput {
  UINT32 version = 1;
  void* debugCallback = nullptr;
  BOOL suppressBackgroundThread = FALSE;
  BOOL suppressExternalCodecs = FALSE;
};
using Startup = int(WINAPI*)(ULONG_PTR*, const GdiplusStartupInput*, void*);
using FromBitmap = int(WINAPI*)(HBITMAP, HPALETTE, void**);
using SaveFile = int(WINAPI*)(void*, const WCHAR*, const CLSID*, const void*);
using Dispose = int(WINAPI*)(void*);

template <typename F>
F Function(HMODULE library, const char* name) {
  // Going through void* turns the FARPROC into the requested function pointer type.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

std::u16string ArtefactFolder() {
  wchar_t folder[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(L"KESTREL_ARTEFACTS", folder, MAX_PATH);
  // When the variable is unset, n is 0 and files go to the current folder.
  std::u16string path = n ? std::u16string(reinterpret_cast<char16_t*>(folder), n) : u".";
  // The result is ignored, since a folder that already exists makes CreateDirectoryW fail
  // harmlessly.
  CreateDirectoryW(Wide(path), nullptr);
  return path;
}

HBITMAP CaptureOnce(const RECT& area) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // The caller owns the returned bitmap and must delete it.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, area.right - area.left, area.bottom - area.top);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, area.right - area.left, area.bottom - area.top, screen, area.left, area.top,
         SRCCOPY | CAPTUREBLT);
  // The old object is selected back so the bitmap is no longer in the DC when the DC is deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

std::vector<DWORD> Pixels(HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows top-down, so pixel (x, y) is at y*width + x. Each DWORD holds
  // blue in the low byte, then green, then red.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> bgra(static_cast<size_t>(width) * height);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, height, bgra.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bgra;
}

// What was painted reaches the display a little later: capture until two
// captures in a row agree.
HBITMAP CaptureScreen(const RECT& area) {
  // GdiFlush pushes this thread's pending GDI drawing out before the first capture.
  GdiFlush();
  int width = area.right - area.left, height = area.bottom - area.top;
  HBITMAP last = CaptureOnce(area);
  std::vector<DWORD> lastPixels = Pixels(last, width, height);
  // At most 26 captures are taken, roughly 20 ms of pumping apart. Each time the older bitmap is
  // deleted, so only the newest one survives and is returned, whether or not two captures agreed.
  for (int attempt = 0; attempt < 25; ++attempt) {
    PumpUntil([] { return false; }, 20);
    HBITMAP next = CaptureOnce(area);
    std::vector<DWORD> nextPixels = Pixels(next, width, height);
    DeleteObject(last);
    last = next;
    if (nextPixels == lastPixels) break;
    lastPixels = std::move(nextPixels);
  }
  return last;
}

}  // namespace

std::u16string Screenshot(HWND window, std::u16string_view name) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  RECT area;
  GetWindowRect(window, &area);
  HBITMAP bitmap = CaptureScreen(area);
  // The library and the GDI+ token are static, so loading and GdiplusStartup happen once per
  // process.
  static HMODULE library = LoadLibraryW(L"gdiplus.dll");
  if (!library) return u"";
  static ULONG_PTR token = [] {
    ULONG_PTR t = 0;
    GdiplusStartupInput input;
    Function<Startup>(library, "GdiplusStartup")(&t, &input, nullptr);
    return t;
  }();
  (void)token;
  const CLSID png = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
  // For example, name u"menu" with no KESTREL_ARTEFACTS gives u".\\menu.png".
  std::u16string path = ArtefactFolder() + u"\\" + std::u16string(name) + u".png";
  void* image = nullptr;
  int status = Function<FromBitmap>(library, "GdipCreateBitmapFromHBITMAP")(bitmap, nullptr, &image);
  // A GDI+ status of 0 means success, and only then is the file written.
  if (status == 0) status = Function<SaveFile>(library, "GdipSaveImageToFile")(image, Wide(path), &png, nullptr);
  if (image) Function<Dispose>(library, "GdipDisposeImage")(image);
  DeleteObject(bitmap);
  // The bitmap is freed on both outcomes. An empty path tells the caller the capture or save
  // failed.
  return status == 0 ? path : u"";
}

Picture CaptureClient(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT client;
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  Picture picture;
  // A client rect always starts at (0, 0), so right and bottom are the width and height.
  picture.width = client.right;
  picture.height = client.bottom;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  HBITMAP bitmap = CaptureScreen({origin.x, origin.y, origin.x + client.right, origin.y + client.bottom});
  std::vector<DWORD> bgra = Pixels(bitmap, picture.width, picture.height);
  DeleteObject(bitmap);
  for (size_t i = 0; i < bgra.size(); ++i)
    picture.pixels[i] = RGB((bgra[i] >> 16) & 0xFF, (bgra[i] >> 8) & 0xFF, bgra[i] & 0xFF);
  return picture;
}

// --- Files -----------------------------------------------------------------

TempDir::TempDir() {
  // The process id, a per-process counter and a random number together keep folders apart between
  // tests in one process and between processes.
  static std::atomic<int> counter{0};
  wchar_t base[MAX_PATH] = {};
  // GetTempPathW returns the path with a trailing backslash, so the name is appended directly.
  GetTempPathW(MAX_PATH, base);
  std::string suffix = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++) + "_" +
                       std::to_string(std::random_device{}() % 100000);
  path_ = std::u16string(reinterpret_cast<char16_t*>(base)) + u"kestrel_test_" +
          std::u16string(suffix.begin(), suffix.end());
  CreateDirectoryW(Wide(path_), nullptr);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::path folder(std::wstring(path_.begin(), path_.end()));
  // Only direct entries lose their attributes first, so that read-only files there do not stop the
  // removal. Every error is swallowed.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  std::filesystem::remove_all(folder, ignored);
}

std::string ReadFileBytes(const std::u16string& path) {
  std::ifstream in(std::filesystem::path(std::wstring(path.begin(), path.end())), std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::u16string& path, std::string_view bytes) {
  std::ofstream out(std::filesystem::path(std::wstring(path.begin(), path.end())), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf8(std::u16string_view text) {
  std::string out;
  // The first call only measures the UTF-8 length; the second fills the sized string. Empty input
  // gives an empty result.
  int n = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
                              nullptr, 0, nullptr, nullptr);
  out.resize(n);
  WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
                      out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace orba::kestrel::testing
