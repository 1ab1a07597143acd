#pragma once
// Window flags in the newer SDL numbering, and their translation to SDL2.
//
// Callers build window flags with these constants; the adapter translates
// them bit by bit. Two bits have moved: always-on-top is 0x10000 here and
// 0x8000 in SDL2, and fullscreen without a chosen mode means "fullscreen at
// the desktop's resolution" (SDL2's FULLSCREEN_DESKTOP). Transparency has no
// SDL2 flag at all: the adapter gives such windows an ARGB visual and
// remembers them (see PlatformWindow.h). Modal, relative-mouse and
// not-focusable have no SDL2 window flag and are dropped.
#include <cstdint>

namespace velumo::platform {

using WindowFlags = uint64_t;

inline constexpr WindowFlags WINDOW_FULLSCREEN          = 0x0000000000000001ull;
inline constexpr WindowFlags WINDOW_OPENGL              = 0x0000000000000002ull;
inline constexpr WindowFlags WINDOW_OCCLUDED            = 0x0000000000000004ull;
inline constexpr WindowFlags WINDOW_HIDDEN              = 0x0000000000000008ull;
inline constexpr WindowFlags WINDOW_BORDERLESS          = 0x0000000000000010ull;
inline constexpr WindowFlags WINDOW_RESIZABLE           = 0x0000000000000020ull;
inline constexpr WindowFlags WINDOW_MINIMIZED           = 0x0000000000000040ull;
inline constexpr WindowFlags WINDOW_MAXIMIZED           = 0x0000000000000080ull;
inline constexpr WindowFlags WINDOW_MOUSE_GRABBED       = 0x0000000000000100ull;
inline constexpr WindowFlags WINDOW_INPUT_FOCUS         = 0x0000000000000200ull;
inline constexpr WindowFlags WINDOW_MOUSE_FOCUS         = 0x0000000000000400ull;
inline constexpr WindowFlags WINDOW_EXTERNAL            = 0x0000000000000800ull;
inline constexpr WindowFlags WINDOW_MODAL               = 0x0000000000001000ull;
inline constexpr WindowFlags WINDOW_HIGH_PIXEL_DENSITY  = 0x0000000000002000ull;
inline constexpr WindowFlags WINDOW_MOUSE_CAPTURE       = 0x0000000000004000ull;
inline constexpr WindowFlags WINDOW_MOUSE_RELATIVE_MODE = 0x0000000000008000ull;
inline constexpr WindowFlags WINDOW_ALWAYS_ON_TOP       = 0x0000000000010000ull;
inline constexpr WindowFlags WINDOW_UTILITY             = 0x0000000000020000ull;
inline constexpr WindowFlags WINDOW_TOOLTIP             = 0x0000000000040000ull;
inline constexpr WindowFlags WINDOW_POPUP_MENU          = 0x0000000000080000ull;
inline constexpr WindowFlags WINDOW_KEYBOARD_GRABBED    = 0x0000000000100000ull;
inline constexpr WindowFlags WINDOW_VULKAN              = 0x0000000010000000ull;
inline constexpr WindowFlags WINDOW_METAL               = 0x0000000020000000ull;
inline constexpr WindowFlags WINDOW_TRANSPARENT         = 0x0000000040000000ull;
inline constexpr WindowFlags WINDOW_NOT_FOCUSABLE       = 0x0000000080000000ull;

// The SDL2 flags to create a window with these flags.
uint32_t to_sdl2_window_flags(WindowFlags flags);

// The flags of an SDL2 window read back in the newer numbering (without
// WINDOW_TRANSPARENT, which only the adapter's window record knows).
WindowFlags from_sdl2_window_flags(uint32_t sdl2_flags);

} // namespace velumo::platform
