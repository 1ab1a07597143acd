#pragma once
// Keys typed into the editor's key hook as the framework hands them over,
// one event a key, without a window. The unshifted key of a capital letter
// is its small letter, as the scancode gives it with no modifier: only
// ALT entries of the command table compare it.
#include <cstdint>
#include <string>

#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/KeyCommands.h"
#include "velumo/platform/KeyMap.h"
#include "velumo/platform/PlatformEvent.h"

namespace tarnwick_test {

inline tarnwick::KeyEventState typed(uint32_t key, uint32_t scancode = 4, uint16_t modifiers = 0) {
    tarnwick::KeyEventState e;
    e.key           = key;
    e.scancode      = scancode;
    e.modifiers     = modifiers;
    e.unshifted_key = key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
    return e;
}

// A small letter or a digit typed with Caps Lock on, as the framework hands
// it over: the letter's case is SHIFT xor Caps Lock, and the event carries
// the Caps Lock bit.
inline tarnwick::KeyEventState under_caps_lock(char c, bool shift = false) {
    using namespace velumo::platform;
    const auto mods     = static_cast<uint16_t>(KEYMOD_CAPS | (shift ? KEYMOD_LSHIFT : 0));
    const auto scancode = static_cast<uint32_t>(c >= '1' && c <= '9' ? 30 + (c - '1') : 4 + (c - 'a'));
    tarnwick::KeyEventState e = typed(apply_key_modifiers(static_cast<unsigned char>(c), mods), scancode, mods);
    e.unshifted_key           = static_cast<unsigned char>(c);
    return e;
}

inline void press(uint32_t key, uint32_t scancode = 4, uint16_t modifiers = 0) {
    tarnwick::key_pressed(typed(key, scancode, modifiers));
}

// the key with CTRL held, as the key hook reads CTRL
inline void press_ctrl(uint32_t key) {
    tarnwick::ctrl_held = true;
    press(key);
    tarnwick::ctrl_held = false;
}

// each character of `text` as a key of its own
inline void keys(const std::string& text) {
    for (char c : text) press(static_cast<uint32_t>(static_cast<unsigned char>(c)));
}

} // namespace tarnwick_test
