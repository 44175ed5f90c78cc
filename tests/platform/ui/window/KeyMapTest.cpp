/*
 * Checks the key translation helpers that sit between SDL and the controls. SDL key codes become
 * virtual keys, with zero where there is none. SDL modifier masks become a shift state. A virtual
 * key with a shift state becomes the control character it types, or zero where the character comes
 * from text input.
 */
#include "platform/ui/window/KeyMap.h"

#include <gtest/gtest.h>

#include "platform/vcl/Controls.h"

namespace vcl {
namespace {

TEST(KeyMapTest, WindowSystemKeysBecomeVirtualKeys) {
  struct Case {
    SDL_Keycode key;
    std::uint16_t vk;
  } cases[] = {{SDLK_a, 'A'},
               {SDLK_z, 'Z'},
               {SDLK_0, '0'},
               {SDLK_9, '9'},
               {SDLK_F1, VK_F1},
               {SDLK_F2, VK_F2},
               {SDLK_F12, VK_F12},
               {SDLK_RETURN, VK_RETURN},
               {SDLK_KP_ENTER, VK_RETURN},
               {SDLK_TAB, VK_TAB},
               {SDLK_ESCAPE, VK_ESCAPE},
               {SDLK_PAGEDOWN, VK_NEXT},
               {SDLK_LEFT, VK_LEFT},
               {SDLK_DELETE, VK_DELETE},
               {SDLK_RCTRL, VK_CONTROL},
               {SDLK_CAPSLOCK, 0},
               {SDLK_AUDIOPLAY, 0}};
  // The key's SDL name goes into the failure message, so a failing row names its key.
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyOf(c.key), c.vk) << SDL_GetKeyName(c.key);
}

TEST(KeyMapTest, ModifiersAndTheCharactersKeysGiveThemselves) {
  EXPECT_EQ(ShiftStateOf(KMOD_LSHIFT | KMOD_RCTRL), ssShift | ssCtrl);
  // Num Lock and Caps Lock are lock states, not held modifiers, so only the held Alt is expected,
  // whichever side it is on.
  EXPECT_EQ(ShiftStateOf(KMOD_RALT | KMOD_NUM | KMOD_CAPS), ssAlt);
  // Printable characters come as text input, not from the key.
  EXPECT_EQ(ControlCharOfKey('A', 0), 0);
  EXPECT_EQ(ControlCharOfKey(VK_SPACE, 0), 0);
  // 22 is 'V' (0x56) less 0x40, the ASCII control code that Ctrl+V types.
  EXPECT_EQ(ControlCharOfKey('V', ssCtrl), 22);
  EXPECT_EQ(ControlCharOfKey(VK_RETURN, 0), '\r');
  EXPECT_EQ(ControlCharOfKey(VK_BACK, ssShift), '\b');
  EXPECT_EQ(ControlCharOfKey(VK_F2, 0), 0);
}

}  // namespace
}  // namespace vcl
