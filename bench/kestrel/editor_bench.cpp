// The script editor's speed and memory under Wine, with a 10,000-line
// script: open and colour, a key press until its line is repainted, a full
// repaint, and the memory the text costs per character. Beside them, the
// way the editor's colours were once applied: a rich edit control coloured
// run by run (EM_SETCHARFORMAT), timed on the first lines and scaled.
//
//   tools/wine/run.sh build/windows/bin/kestrel_editor_bench.exe [--richedit-lines N]
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

#include "engine/common/text_file.h"
#include "kestrel/editor/colour_runs.h"
#include "kestrel/editor/editor_settings.h"
#include "kestrel/editor/word_classes.h"
#include "kestrel/view/tfmyedit.h"

// Every heap allocation of the program is counted, so the memory figure is
// what the editor really holds, not what the system reports for the process.
namespace {
std::atomic<long long> liveBytes{0};
}
void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  liveBytes += static_cast<long long>(_msize(p));
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  liveBytes -= static_cast<long long>(_msize(p));
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace orba::kestrel {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A script of `count` lines made of the statements scripts are made of.
TextLines MakeScript(int count) {
  const std::u16string body[] = {
      u"// Close every Notepad window that shows an unsaved text",
      u"FUNCTION CloseAll(title)",
      u"  REPEAT",
      u"    ID = GETID(title, \"Notepad\", 1)",
      u"    IFB ID <> -1 THEN",
      u"      CLKITEM(ID, \"Don't Save\", CLK_BTN)",
      u"      count = count + 1",
      u"    ENDIF",
      u"  UNTIL ID = -1",
      u"  RESULT = count",
      u"FEND",
      u"",
      u"FOR i = 1 TO 3",
      u"  PRINT CloseAll(\"Untitled - Notepad\") + \" closed at \" + G_TIME_HH + \":\" + G_TIME_NN",
      u"NEXT",
      u"x = LENGTH(\"abc\") * 2 // note",
  };
  TextLines lines;
  for (int i = 0; i < count; ++i) lines.push_back(body[i % std::size(body)]);
  return lines;
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    if (HWND child = GetDlgItem(window, 1)) MoveWindow(child, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeFrame(const wchar_t* title) {
  static bool registered = [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = FrameProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"KestrelBenchFrame";
    return RegisterClassExW(&cls) != 0;
  }();
  (void)registered;
  HWND frame = CreateWindowExW(0, L"KestrelBenchFrame", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 900,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  Pump();
  return frame;
}

void PressKey(WORD key) {
  INPUT inputs[2] = {};
  inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = inputs[1].ki.wVk = key;
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, inputs, sizeof(INPUT));
}

// The old way of colouring: a rich edit control, each run of each line
// selected and formatted. Returns milliseconds for `count` lines.
double RichEditColouring(const TextLines& lines, int count, const WordClassifier& classifier,
                         const EditorSettings& settings) {
  LoadLibraryW(L"msftedit.dll");
  HWND frame = MakeFrame(L"rich edit");
  RECT client;
  GetClientRect(frame, &client);
  HWND rich = CreateWindowExW(0, L"RICHEDIT50W", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, 0, 0,
                              client.right, client.bottom, frame, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  if (!rich) {
    DestroyWindow(frame);
    return -1;
  }
  TextLines part(lines.begin(), lines.begin() + count);
  std::u16string text = JoinTextLines(part, true);
  auto start = Clock::now();
  SendMessageW(rich, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  LONG offset = 0;
  for (const std::u16string& line : part) {
    for (const ColourRun& run : LineColourRuns(line, classifier, settings)) {
      ClassStyle style = settings.StyleOf(run.wordClass);
      CHARRANGE range{offset + run.start, offset + run.start + run.length};
      SendMessageW(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
      CHARFORMAT2W format{};
      format.cbSize = sizeof(format);
      format.dwMask = CFM_COLOR | CFM_BOLD | CFM_ITALIC;
      format.crTextColor = style.colour;
      format.dwEffects = ((style.effects & kEffectBold) ? CFE_BOLD : 0) | ((style.effects & kEffectItalic) ? CFE_ITALIC : 0);
      SendMessageW(rich, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    }
    offset += static_cast<LONG>(line.size()) + 1;  // the control counts a line end as one
  }
  UpdateWindow(rich);
  double ms = Ms(Clock::now() - start);
  DestroyWindow(frame);
  Pump();
  return ms;
}

int Run(int richLines) {
  const int kLines = 10000;
  TextLines script = MakeScript(kLines);
  size_t characters = 0;
  for (const auto& line : script) characters += line.size() + 2;

  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::u16string path = std::u16string(reinterpret_cast<char16_t*>(temp)) + u"kestrel_bench_10000.obx";
  WriteTextFile(path, script, kEncodingUtf8);

  EditorSettings settings = DefaultEditorSettings(false);
  settings.classes[kFunction] = {0x808000, 0};
  settings.classes[kString] = {0x1060A0, 0};
  WordClassifier classifier;
  HWND frame = MakeFrame(L"Kestrel editor benchmark");
  RECT client;
  GetClientRect(frame, &client);

  // Creating the editor window (once per tab) is timed on its own: under
  // Wine it is mostly the window system's cost.
  // Memory: everything the editor holds once the file is shown, measured
  // from before the editor existed (fixed costs such as width tables
  // included).
  const long long heapBefore = liveBytes;
  auto createStart = Clock::now();
  TFMyEdit* editor = TFMyEdit::Create(frame, client, 1, settings, classifier);
  UpdateWindow(editor->Window());
  double create = Ms(Clock::now() - createStart);

  // Open and colour: read the file, split, colour every line, first paint.
  std::vector<double> opens, firstPaints;
  long long heapAfter = 0;
  for (int round = 0; round < 5; ++round) {
    editor->LoadLines({});
    Pump();
    auto start = Clock::now();
    editor->LoadIntoEditor(path);
    auto loaded = Clock::now();
    UpdateWindow(editor->Window());
    opens.push_back(Ms(Clock::now() - start));
    firstPaints.push_back(Ms(Clock::now() - loaded));
    heapAfter = liveBytes;
  }
  HWND edit = editor->Window();
  SetForegroundWindow(frame);
  SetFocus(edit);
  Pump();

  // Full repaint of the window.
  std::vector<double> repaints;
  for (int round = 0; round < 30; ++round) {
    InvalidateRect(edit, nullptr, FALSE);
    auto start = Clock::now();
    UpdateWindow(edit);
    GdiFlush();
    repaints.push_back(Ms(Clock::now() - start));
  }

  // A real key press in the middle of the file until its line is painted.
  editor->MarkLine(5000, false);
  SendMessageW(edit, EM_SETSEL, SendMessageW(edit, EM_LINEINDEX, 5000, 0) + 4,
               SendMessageW(edit, EM_LINEINDEX, 5000, 0) + 4);
  Pump();
  std::vector<double> keys;
  for (int round = 0; round < 60; ++round) {
    LRESULT length = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
    WORD key = round % 2 == 0 ? 'A' : VK_BACK;
    auto start = Clock::now();
    PressKey(key);
    auto limit = start + std::chrono::seconds(2);
    while (Clock::now() < limit) {
      Pump();
      if (SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0) != length && !GetUpdateRect(edit, nullptr, FALSE)) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    keys.push_back(Ms(Clock::now() - start));
  }
  bool typed = editor->Model().Line(5000) == script[5000];

  double perChar = static_cast<double>(heapAfter - heapBefore) / static_cast<double>(characters);
  double rich = richLines > 0 ? RichEditColouring(script, richLines, classifier, settings) : -1;

  std::printf("Kestrel script editor, %d lines, %zu characters (Wine)\n", kLines, characters);
  std::printf("%-34s %12s %12s %10s\n", "figure", "Kestrel", "target", "met");
  std::printf("%-34s %9.1f ms %9s ms %10s\n", "open and colour (median of 5)", Median(opens), "150",
              Median(opens) < 150 ? "yes" : "NO");
  std::printf("%-34s %9.1f ms\n", "  of which: first paint", Median(firstPaints));
  std::printf("%-34s %9.1f ms\n", "creating the editor window (once)", create);
  std::printf("%-34s %9.2f ms %9s ms %10s\n", "key press to repainted line", Median(keys), "16",
              Median(keys) < 16 ? "yes" : "NO");
  std::printf("%-34s %9.2f ms %12s %10s\n", "  slowest of 60 key presses", *std::max_element(keys.begin(), keys.end()),
              "", "");
  std::printf("%-34s %9.2f ms %12s %10s\n", "full repaint (median of 30)", Median(repaints), "", "");
  std::printf("%-34s %7.1f B/ch %9s B/ch %8s\n", "memory: heap held per character", perChar, "20",
              perChar < 20 ? "yes" : "NO");
  if (rich >= 0) {
    std::printf("\nPeer: rich edit coloured run by run (EM_SETCHARFORMAT), %d lines: %.0f ms", richLines, rich);
    std::printf(" (%.0f ms scaled to %d lines)\n", rich * kLines / richLines, kLines);
  }
  if (!typed) std::printf("\nwarning: the typed keys did not come back to the original line\n");
  DestroyWindow(frame);
  DeleteFileW(reinterpret_cast<const wchar_t*>(path.c_str()));
  return 0;
}

}  // namespace
}  // namespace orba::kestrel

int main(int argc, char** argv) {
  int richLines = 200;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--richedit-lines") richLines = std::atoi(argv[i + 1]);
  }
  return orba::kestrel::Run(richLines);
}
