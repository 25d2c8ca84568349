/*
 * Asks the Java Access Bridge whether a window belongs to a Java program. LoadBridge loads the
 * bridge library and looks up its entry points once per process. AskJavaBridge then tests the
 * window and tries to get its accessible context, releasing that context at once. The answer
 * distinguishes a missing bridge, a non-Java window, a Java window without a context, and one with
 * a context.
 */
#include "engine/automation/java_bridge.h"

#include <windows.h>

#include <cstdint>
#include <mutex>

namespace orba::automation {
namespace {

// The bridge's entry points (its 64-bit object references are 64-bit integers).
using WindowsRunFn = void(__cdecl*)();
using IsJavaWindowFn = BOOL(__cdecl*)(HWND);
using ContextFromWindowFn = BOOL(__cdecl*)(HWND, long*, int64_t*);
using ReleaseObjectFn = void(__cdecl*)(long, int64_t);

// isJavaWindow stays null when the library or a required entry point is missing, and AskJavaBridge
// reads that as no bridge.
struct Bridge {
  IsJavaWindowFn isJavaWindow = nullptr;
  ContextFromWindowFn contextFromWindow = nullptr;
  ReleaseObjectFn releaseObject = nullptr;
};

const Bridge& LoadBridge() {
  static Bridge bridge;
  static std::once_flag once;
  std::call_once(once, [] {
    // The 64-bit library name is tried first, then the plain one.
    HMODULE dll = LoadLibraryW(L"WindowsAccessBridge-64.dll");
    if (!dll) dll = LoadLibraryW(L"WindowsAccessBridge.dll");
    if (!dll) return;
    auto run = reinterpret_cast<WindowsRunFn>(reinterpret_cast<void*>(GetProcAddress(dll, "Windows_run")));
    auto isJava = reinterpret_cast<IsJavaWindowFn>(reinterpret_cast<void*>(GetProcAddress(dll, "isJavaWindow")));
    auto context = reinterpret_cast<ContextFromWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(dll, "getAccessibleContextFromHWND")));
    // Windows_run starts the bridge, and it is only called once all three required entry points
    // have been found.
    if (!run || !isJava || !context) return;
    run();
    bridge.isJavaWindow = isJava;
    bridge.contextFromWindow = context;
    // releaseJavaObject is optional; without it, contexts are not released.
    bridge.releaseObject =
        reinterpret_cast<ReleaseObjectFn>(reinterpret_cast<void*>(GetProcAddress(dll, "releaseJavaObject")));
  });
  return bridge;
}

}  // namespace

JavaWindowAnswer AskJavaBridge(WindowHandle window) {
  const Bridge& bridge = LoadBridge();
  if (!bridge.isJavaWindow) return JavaWindowAnswer::BridgeMissing;
  HWND w = reinterpret_cast<HWND>(window);
  if (!bridge.isJavaWindow(w)) return JavaWindowAnswer::NotJava;
  long vm = 0;
  int64_t context = 0;
  // The context is only needed to show that it can be obtained, so it is released straight away.
  if (!bridge.contextFromWindow(w, &vm, &context)) return JavaWindowAnswer::JavaWithoutContext;
  if (bridge.releaseObject) bridge.releaseObject(vm, context);
  return JavaWindowAnswer::Java;
}

}  // namespace orba::automation
