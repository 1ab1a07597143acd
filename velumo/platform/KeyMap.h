#pragma once
// Key codes under modifiers. SDL2 reports the unshifted key ("r" for the R
// key whatever the modifiers); the newer SDL looks the key up under the
// modifier state, and the application's bindings rely on that ("R", "?").
//
// Letters follow SHIFT xor CAPS LOCK; the other printable keys follow SHIFT
// through the US layout's shifted symbols, since SDL2 tells the layout's
// unshifted symbol only.
#include <cstdint>

namespace velumo::platform {

// The key code of a scancode (SDL numbering) with the modifier bits applied.
uint32_t key_from_scancode(uint32_t scancode, uint16_t modifiers);

// The shifted form of an unshifted key code, or the code itself.
uint32_t apply_key_modifiers(uint32_t key, uint16_t modifiers);

// The keyboard's modifier bits as the platform knows them now (0 before the
// platform's video part is initialised).
uint16_t current_key_modifiers();

} // namespace velumo::platform
