// Calls into the window system that may find the display gone. Xlib ends the process when its
// connection breaks; inside a guard the call is abandoned instead (its C frames only: guarded
// code calls the window system and nothing that needs unwinding), the display counts as lost,
// and the program closes its forms the ordinary way.
#pragma once

#include <csetjmp>

struct SDL_Window;

namespace vcl::display {

// Watches the connection behind a window (X11 only; other window systems end the event
// loop their own way).
void Watch(SDL_Window* window);
// True once the connection broke.
bool Lost();
// Marks the display lost without a broken connection (for tests of the close path).
void MarkLost();

std::jmp_buf*& CurrentGuard();

// Runs `call` (window-system calls only); false when the display is lost, before or during it.
template <typename Call>
bool Guarded(Call&& call) {
  if (Lost()) return false;
  std::jmp_buf here;
  std::jmp_buf* const outer = CurrentGuard();
  if (setjmp(here) != 0) {
    CurrentGuard() = outer;
    return false;
  }
  CurrentGuard() = &here;
  call();
  CurrentGuard() = outer;
  return true;
}

}  // namespace vcl::display
