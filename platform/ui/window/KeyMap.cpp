/*
 * Translates SDL keys and modifier states into the component model's virtual-key codes and shift
 * states, and picks out the characters a key press delivers itself rather than through text input.
 * Letters, digits and F1 to F12 map by their offset in SDL's contiguous ranges, other keys through
 * a switch, and unknown keys give 0.
 */
#include "platform/ui/window/KeyMap.h"

#include "platform/vcl/Controls.h"
#include "platform/vcl/Input.h"

namespace vcl {

std::uint16_t VirtualKeyOf(SDL_Keycode key) {
  // The offset keeps the order, so SDLK_c, two past SDLK_a, gives 'C': letters map to upper case
  // whatever the shift state.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint16_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uint16_t>('0' + (key - SDLK_0));
  // SDLK_F3 is two past SDLK_F1 and gives VK_F1 + 2.
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<std::uint16_t>(VK_F1 + (key - SDLK_F1));
  switch (key) {
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_END:
      return VK_END;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    default:
      return 0;
  }
}

TShiftState ShiftStateOf(std::uint16_t modifiers) {
  TShiftState shift = 0;
  // Each KMOD_ mask covers both the left and the right key, so either Shift sets ssShift.
  if (modifiers & KMOD_SHIFT) shift |= ssShift;
  if (modifiers & KMOD_CTRL) shift |= ssCtrl;
  if (modifiers & KMOD_ALT) shift |= ssAlt;
  return shift;
}

char ControlCharOfKey(std::uint16_t virtualKey, TShiftState shift) {
  // Printable characters come as text input; only the control characters are the key's own.
  const char c = CharOfKey(virtualKey, shift);
  // Only results from 1 to 31 are kept; 0, a space, a printable character or, where char is
  // signed, a byte above 127 gives 0.
  return c > 0 && c < ' ' ? c : 0;
}

}  // namespace vcl
