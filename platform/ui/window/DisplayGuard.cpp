#include "platform/ui/window/DisplayGuard.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vcl::display {

namespace {

std::atomic<bool> g_lost{false};

// Xlib calls this instead of ending the process when the connection breaks.
void OnConnectionLost(Display*, void*) {
  g_lost = true;
  if (std::jmp_buf* guard = CurrentGuard()) std::longjmp(*guard, 1);
  // A call outside any guard cannot be abandoned safely: end as Xlib would.
  std::fputs("the display connection was lost outside a guarded call\n", stderr);
  std::_Exit(1);
}

int OnIOError(Display*) {
  g_lost = true;
  return 0;
}

}  // namespace

std::jmp_buf*& CurrentGuard() {
  static thread_local std::jmp_buf* guard = nullptr;
  return guard;
}

void Watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XSetIOErrorHandler(OnIOError);
  XSetIOErrorExitHandler(info.info.x11.display, OnConnectionLost, nullptr);
}

bool Lost() {
  return g_lost;
}

void MarkLost() {
  g_lost = true;
}

}  // namespace vcl::display
