// Keys of the window system in the component model's terms: virtual-key codes and shift
// states.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

#include "platform/vcl/Events.h"

namespace vcl {

// The virtual-key code of a key, 0 for keys the model does not know.
std::uint16_t VirtualKeyOf(SDL_Keycode key);
// Shift, Ctrl and Alt of a key modifier state.
TShiftState ShiftStateOf(std::uint16_t modifiers);
// The character a key gives as a key press itself (Enter, Backspace, Escape, Tab, Ctrl with a
// letter), 0 for keys whose characters arrive as text input (or none at all).
char ControlCharOfKey(std::uint16_t virtualKey, TShiftState shift);

}  // namespace vcl
