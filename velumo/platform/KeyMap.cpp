// Key codes under modifiers: see KeyMap.h.
#include "velumo/platform/KeyMap.h"

#include <SDL2/SDL.h>

#include "velumo/platform/PlatformEvent.h"

namespace velumo::platform {

namespace {

// unshifted -> shifted on the US layout
constexpr char kUnshifted[] = "1234567890-=[]\\;',./`";
// Matched to kUnshifted by position, so both strings must keep the same length and order: '/' and
// '?' both stand at index 19.
constexpr char kShifted[]   = "!@#$%^&*()_+{}|:\"<>?~";

uint32_t shifted_symbol(uint32_t key) {
    for (size_t i = 0; kUnshifted[i] != '\0'; ++i) {
        if (static_cast<uint32_t>(static_cast<unsigned char>(kUnshifted[i])) == key) {
            return static_cast<unsigned char>(kShifted[i]);
        }
    }
    return key;
}

} // namespace

uint32_t apply_key_modifiers(uint32_t key, uint16_t modifiers) {
    const bool shift = (modifiers & KEYMOD_SHIFT) != 0;
    const bool caps  = (modifiers & KEYMOD_CAPS) != 0;
    // SHIFT and CAPS LOCK together cancel out. With one of them, 'r' (114) becomes 114 - 97 + 65 =
    // 82, 'R'. CAPS LOCK has no effect on keys past this line.
    if (key >= 'a' && key <= 'z') return (shift != caps) ? key - 'a' + 'A' : key;
    if (shift) return shifted_symbol(key);
    return key;
}

uint32_t key_from_scancode(uint32_t scancode, uint16_t modifiers) {
    // Checked before the cast, so that SDL is never asked about a scancode outside its table; 0
    // means no key.
    if (scancode >= SDL_NUM_SCANCODES) return 0;
    const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    return apply_key_modifiers(static_cast<uint32_t>(key), modifiers);
}

uint16_t current_key_modifiers() { return static_cast<uint16_t>(SDL_GetModState()); }

} // namespace velumo::platform
