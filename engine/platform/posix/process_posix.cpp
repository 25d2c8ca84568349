#include "engine/platform/process.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace orba::platform {
namespace {

void (*g_interruptHandler)() = nullptr;

void OnSignal(int) {
  if (g_interruptHandler) g_interruptHandler();
}

void* ThreadMain(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

void RunWithLargeStack(const std::function<void()>& body, size_t stackBytes) {
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) == 0 && pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
      pthread_create(&thread, &attributes, ThreadMain, const_cast<std::function<void()>*>(&body)) == 0) {
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    return;
  }
  body();
}

void OnInterrupt(void (*handler)()) {
  g_interruptHandler = handler;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace orba::platform
