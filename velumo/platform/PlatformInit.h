#pragma once
// Platform start and stop by part: which SDL subsystems a caller needs.
//
// Callers speak in the newer SDL numbering of init flags (video 0x20, audio
// 0x10, events 0x4000, gamepad 0x2000, camera 0x10000); the adapter turns
// them into SDL2's. SDL2 has no camera subsystem, so the camera bit is
// dropped: asking for it alone succeeds and starts nothing. The first start
// puts the filter of SdlLogNotices.h in front of SDL's log output.
#include <cstdint>
#include <string>

namespace velumo::platform {

inline constexpr uint32_t INIT_AUDIO   = 0x00000010u;
inline constexpr uint32_t INIT_VIDEO   = 0x00000020u;
inline constexpr uint32_t INIT_GAMEPAD = 0x00002000u;
inline constexpr uint32_t INIT_EVENTS  = 0x00004000u;
inline constexpr uint32_t INIT_CAMERA  = 0x00010000u;

// The SDL2 flags for a set of INIT_* flags (unknown bits are dropped).
uint32_t to_sdl2_init_flags(uint32_t flags);

// A video start that found only a driver showing no window (no display:
// SDL's `offscreen`) fails, its reason in `platform_error`, unless the user
// named a driver (SDL_VIDEODRIVER).
bool platform_init(uint32_t flags);            // SDL_Init
bool platform_init_subsystem(uint32_t flags);  // SDL_InitSubSystem
void platform_quit_subsystem(uint32_t flags);  // SDL_QuitSubSystem
void platform_quit();                          // SDL_Quit; also forgets the adapter's per-window records
const char* platform_error();                  // SDL_GetError, never null
// The video driver the user asked for (SDL_VIDEODRIVER, as a hint or in the
// environment), or "" when none was named.
std::string requested_video_driver();

} // namespace velumo::platform
